// The test utility's string table: the Italian texts of its forms and message boxes. The forms
// name their controls (NomeFile, CmdScontrino, ...) and have no resource numbers, so the texts
// are numbered here.
//
// Thread: any (constants).
#pragma once

#include <string_view>

#include "tools/uikit/string_table.h"

namespace vok::probe {

// The numbers run on by one from FormTitle = 1, so FrameFile is 2, and a name put in the middle
// shifts those after it. That does no harm here, because the table and text() both go by the
// names.
enum class S : int {
  FormTitle = 1,
  FrameFile,
  ButtonBrowse,
  ButtonExecute,
  FrameLoop,
  CaptionAtStart,
  Caption,
  ButtonLoop,
  ButtonLoopEnd,
  MenuFile,
  MenuClose,
  MenuHelp,
  MenuAbout,
  PanelWaiting,
  PanelConnecting,
  PanelOperating,
  PanelNotOperating,
  PanelJob,
  PanelJobCode,
  WarningTitle,
  ServerDownText,
  ErrorTitle,
  InitErrorText,
  CopyErrorText,
  QuestionTitle,
  QuestionText,
  Yes,
  No,
  DialogTitle,
  DialogFilter,
  AboutTitle,
  AboutFrame,
  AboutName,
  AboutRelease,
  Ok,
};

// %1, %2 and %3 are QString::arg places, so a text must keep the ones its user fills; an & in a
// menu text marks the access key. CaptionAtStart is shown until the slider first moves, has its 5
// written out and must agree with kSliderMin.
inline constexpr ui::StringEntry kStrings[] = {
    {int(S::FormTitle), "Utility di test"},
    {int(S::FrameFile), "Esegui file"},
    {int(S::ButtonBrowse), "..."},
    {int(S::ButtonExecute), "Esegui file"},
    {int(S::FrameLoop), "Esegui file in loop"},
    {int(S::CaptionAtStart), "Attesa : 5 sec."},
    {int(S::Caption), "Attesa: %1 sec."},
    {int(S::ButtonLoop), "Esegui in  loop"},
    {int(S::ButtonLoopEnd), "Ferma loop"},
    {int(S::MenuFile), "&File"},
    {int(S::MenuClose), "&Chiudi"},
    {int(S::MenuHelp), "&Help"},
    {int(S::MenuAbout), "&About..."},
    {int(S::PanelWaiting), "In attesa"},
    {int(S::PanelConnecting), "Connessione al Server in corso..."},
    {int(S::PanelOperating), "Modalità operativa"},
    {int(S::PanelNotOperating), "Non operativo"},
    {int(S::PanelJob), "Lavoro:%1"},
    {int(S::PanelJobCode), "Codice di ucita del lavoro: %1"},
    {int(S::WarningTitle), "Attenzione"},
    {int(S::ServerDownText),
     "Attenzione, il Server VOK-Manager non è attivo.\n"
     "Avviare VOK-Manager Server e rieseguire l'applicazione. Grazie"},
    {int(S::ErrorTitle), "Errore"},
    {int(S::InitErrorText), "Errore durante la fase di inizializzazione.\nCodice di errore: %1"},
    {int(S::CopyErrorText),
     "Errore nella copia del file di input nel folder di destinazione\nCodice di errore: %1"},
    {int(S::QuestionTitle), "Richiesta azione da operatore"},
    {int(S::QuestionText),
     "Lavoro :%1\nErrore: %2 , %3\n"
     "Premere il pulsante SI per continuare, NO per annullare l'elaborazione"},
    {int(S::Yes), "Sì"},
    {int(S::No), "No"},
    {int(S::DialogTitle), "Apri File di scambio"},
    {int(S::DialogFilter), "File di Scambio (*.xml)"},
    {int(S::AboutTitle), "About..."},
    {int(S::AboutFrame), "Informazioni su"},
    {int(S::AboutName), "vokprobe per VOK-Manager"},
    {int(S::AboutRelease), "Rel. 1.30"},
    {int(S::Ok), "OK"},
};
// Checked by the compiler, so a table that fails the test does not build.
static_assert(ui::uniqueIds(kStrings));

// Being consteval, it takes only a constant id: text(S::Ok) compiles, an id held in a run-time
// variable does not. The view it gives is itself a constant, so it points to static storage and
// stays valid for the whole run.
consteval std::string_view text(S id) { return ui::findString(kStrings, static_cast<int>(id)); }

}  // namespace vok::probe
