/*
 * Turns a numeric result code into its Italian message. The messages are UTF-8 literals in one
 * table ordered by code, and a second array holds the converted strings at the same positions. The
 * first lookup converts the whole table; later ones search the codes by bisection and return a
 * view of the string at the position found. A code without a row resolves to position 0, so
 * callers have no failure result to test for. Compile-time checks guard the order, the number of
 * rows and the place of the fallback.
 */
#include "lib/catalogue/error_texts.h"

#include <algorithm>
#include <array>
#include <string>

#include "lib/codes/result_codes.h"
#include "platform/text.h"

namespace vok::catalogue {

namespace {

// One row: the search key and its message. Both members can be compile-time constants, which lets
// the static_asserts below inspect the finished table.
struct ErrorText {
  int32_t code;
  // Points to a string literal, so there is nothing to free. Its bytes must be UTF-8, because
  // cp1252Texts() passes them to a converter from that encoding, and a new message should keep to
  // characters that CP1252 has.
  const char* utf8;
};

// Sorted by code. 500 fallback; 501-511 translation and start-up; 1000-1140 register states and
// faults; 1996-2009 device call layer and server connection; 3001-3065 register refusals.
constexpr ErrorText kErrorTexts[] = {
    {500, "Impossibile trovare la descrizione associata al codice di errore richiesto."},
    {501, "Errore nel caricamento delle librerie di sistema per il supporto XML."},
    {502, "Errore nell'apertura del file xml. Verificarne il nome e il percorso specificato."},
    {503,
     "Impossibile creare il file di output per registrare l'esecuzione dei comandi per il file di "
     "scambio specificato."},
    {504, "Errore nella lettura e/o caricamento del file."},
    {505,
     "Errore nel file di comando. L'elenco riporta un comando non corretto e/o non gestito dal "
     "modulo."},
    {506,
     "Errore nel file di comando. Un tag di comando riporta un'espressione costante non prevista."},
    {507,
     "La procedura di inizializzazione ha riscontrato dei problemi o dei semplici warning nel "
     "caricamento e/o inizializzazione di uno o più controlli OCX. Viene riportata la "
     "registrazione degli eventi di inizializzazione registrata nel file di log:"},
    {508,
     "La procedura di inizializzazione ha riscontrato un problema nel caricamento e/o "
     "inizializzazione del servizio Socket per il supporto TCP/IP. Viene riportata la "
     "registrazione degli eventi contenuta nel file di log:"},
    {509,
     "Creazione della finestra di gestione dei messaggi VOK Manager Fallita. La natura dell'errore "
     "non permette la corretta gestione delle richieste dei Client."},
    {510,
     "Non è possibile avviare più istanze del Server.\n Questa istanza dell'applicazione verrà "
     "terminata."},
    {511, "Il documento XML caricato non è del tipo previsto (ECR)."},
    {1000, "File di scambio elaborato correttamente."},
    {1001, "Registratore di cassa non connesso o connessione persa durante l'eleborazione"},
    {1002, "Comando non gestito dal Registratore di cassa"},
    {1003, "Valori per il comando non corretti"},
    {1004, "Errore di Paper Jam Slip Printer "},
    {1005, "Comando richiesto non compatibile"},
    {1006, "Sportello del Registratore di cassa aperto"},
    {1007, "Rotolo non correttamente configurato"},
    {1008, "Errore di natura generica"},
    {1009, "Temperatura testina di stampa sopra i limiti"},
    {1010, "Il rotolo dello scontrino è prossimo alla fine"},
    {1011, "Manca il rotolo scontrino"},
    {1012, "Il rotolo del giornale è prossimo alla fine"},
    {1013, "Manca il rotolo del giornale"},
    {1014, "Il rotolo scontrino e del giornale sono prossimi alla fine"},
    {1015, "Rotolo scontrino prossimo alla fine. Manca il rotolo giornale"},
    {1016, "Manca il rotolo dello scontrino. Il rotolo giornale è prossimo alla fine"},
    {1017, "Mancano il rotolo giornale e il rotolo scontrino"},
    {1030, "Memoria fiscale esaurita"},
    {1031, "Chiamate allo stack oltre il limite supportato"},
    {1032, "L'operazione richiesta ha portato in overflow il registro interno"},
    {1033, "Operazione di sconto non valida"},
    {1035, "Il totale dello scontrino è minore di zero"},
    {1038, "La data è minore dell'ultima fiscalizzazione"},
    {1039, "La data è maggiore dell'ultima fiscalizzazione"},
    {1040, "Controllo fiscale in stato di rapporto fiscale aperto"},
    {1041, "Controllo fiscale in stato di Monitor"},
    {1042, "Scontrino fiscale aperto"},
    {1043, "Scontrino non fiscale aperto"},
    {1044, "Controllo fiscale in attesa di pagamento"},
    {1045, "Controllo fiscale in attesa di chiusura scontrino"},
    {1046, "Appendice scontrino aperta"},
    {1047, "Sezione aperta"},
    {1048, "Documento aperto"},
    {1049, "Scontrino periodico aperto"},
    {1050, "Errore fisico di trasmissione dati"},
    {1051, "Errore fisico di ricezione dati"},
    {1052, "Errore stato segnali del modem"},
    {1053, "Database non formattato"},
    {1054, "Database, elemento gia' presente"},
    {1055, "Database, elemento non presente"},
    {1056, "Database pieno"},
    {1060, "Inchiostro prossimo alla fine "},
    {1061, "Inchiostro terminato"},
    {1062, "Cartuccia assente"},
    {1082, "CHIAMATA ASSISTENZA TECNICA.\nL'ECR è in attesa di restart. "},
    {1085, "CHIAMATA ASSISTENZA TECNICA.\nErrore per bruciatura della memoria fiscale (EPROM)."},
    {1095,
     "L'ECR è in attesa della conferma per l'identificativo necessaria per l'operazione di "
     "integrazione del sistema."},
    {1101, "Giornale elettronico pieno."},
    {1130, "Errore di buffer overflow con fattura ordinaria"},
    {1131, "Dimensione modulo non sufficiente (fattura/ricevuta)"},
    {1132, "Errore di buffer overflow (fattura/ricevuta)"},
    {1140, "Barcode troppo lungo per essere stampato."},
    {1996, "Stampante occupata per servizio"},
    {1997, "Anomalia carta su Slip Pinter, in attesa di ripristino."},
    {1998, "Anomalia carta, in attesa di ripristino."},
    {1999, "Errore chiave in assetto locale. Scontrino annullato."},
    {2000, "Errore nella chiamata del metodo al controllo OCX"},
    {2001, "Errore nella chiamata del metodo per superamento dei tentativi"},
    {2002, "Errore nella chiamata per Time Out"},
    {2003, "Errore in ricezione da parte della periferica seriale."},
    {2004, "Invio del comando verso la periferica seriale fallito."},
    {2005, "Errore dei parametri passati al modulo chiamante."},
    {2006,
     "E' stata forzata la chiusura di VOk-Manager Server. La connesione con il server è persa."},
    {2007, "Errore durante il tentativo di ripristino automatico dello stato del modulo fiscale."},
    {2008, "Errore nel riferimento all'ActiveX della periferica seriale."},
    {2009, "Errore, l'ECR non risponde perché occupato."},
    {3001, "Superato limite del valore specificato."},
    {3002, "Superata capacità del registro interno."},
    {3003, "Sequenza errata."},
    {3004, "Scontrino aperto."},
    {3005, "Comando non gestito."},
    {3006, "Quantita’ uguale a zero."},
    {3007, "Superato limite quantita’."},
    {3008, "Comando non consentito."},
    {3009, "Prezzo non programmato."},
    {3010, "Ammontare non introdotto."},
    {3011, "Elemento non presente."},
    {3012, "Link a percentuale IVA non presente."},
    {3013, "Superato limite LALO."},
    {3014, "Superato limite HALO."},
    {3015, "Ammontare uguale a zero."},
    {3016, "Corrispettivo IVA negativo."},
    {3017, "Totale ticket negativo."},
    {3018, "Ammontare corrispettivo IVA uguale a zero."},
    {3019, "Sconto superiore all’ammontare."},
    {3020, "Cambio valuta non programmato."},
    {3021, "Obbligo di esecuzione Rapporto Fiscale."},
    {3022, "Data superiore di 2 gg rispetto alla chiusura giornaliera."},
    {3023, "Obbligo di chiusura Rapporto Fiscale."},
    {3024, "Bonifico disabilitato."},
    {3025, "Sconto disabilitato."},
    {3026, "Reso Merce disabilitato."},
    {3027, "Input del prezzo disabilitato."},
    {3028, "Cassetto chiuso."},
    {3029, "Codice Fiscale errato."},
    {3030, "Percentuale di Sconto e Maggiorazione non programmata."},
    {3031, "Link a reparto mancante."},
    {3032, "Valore inferiore limite minimo."},
    {3033, "Supero importo Resto impostato."},
    {3034, "Slip printer non configurata."},
    {3035, "La Slip Printer non risponde."},
    {3036, "Obbligo di introduzione Operatore."},
    {3037, "Operatore disabilitato."},
    {3038, "Chiudere il turno dell'Operatore."},
    {3039, "Password Operatore errata."},
    {3040, "Errore Database Operatore."},
    {3041, "Supero limite del Credito."},
    {3042, "Descrittore non introdotto."},
    {3043, "Valore non programmato."},
    {3044, "Nome Cliente non programmato."},
    {3045, "Chip Card non presente."},
    {3046, "Chip Card inserita."},
    {3047, "Borsellino non abilitato."},
    {3048, "Chip Card scaduta."},
    {3049, "Pin Chip Card non gestito."},
    {3050, "Chip Card diversa da quella che ha iniziato il pagamento."},
    {3051, "Chiave borsellino diversa da quella utilizzata precdentemnte."},
    {3052, "Chiave carta divesa da quella utilizzata precdentemente."},
    {3053, "Chiave concessionario diversa da quella utilizzata precedentemente."},
    {3054, "Chip Card non Moravel."},
    {3055, "Chip Card prima revisione (non gestita)."},
    {3056, "Supero massimo di punti."},
    {3057, "Supero fido."},
    {3058, "Errore generico Chip Card (Scrittura KO)."},
    {3061, "Supero limite scontrino multiplo."},
    {3062, "Ricevuta aperta."},
    {3063, "Fattura aperta."},
    {3064, "Buffer overflow su Fattura Ordinaria. "},
    {3065, "Errore di programmazione modulo Slip Printer."},
};

// This is also the size of the converted array, which is what lets one position serve both tables.
constexpr size_t kErrorTextCount = std::size(kErrorTexts);
// Adding or removing a row means changing this number too. A row lost in an edit would leave the
// rest in order, so the sort check would not notice it; this one does.
static_assert(kErrorTextCount == 142);

// Compares neighbours only, which is enough to prove the order of the whole table; the loop starts
// at 1 because row 0 has no predecessor.
constexpr bool sortedByCode() {
  for (size_t i = 1; i < kErrorTextCount; ++i) {
    // Using >= refuses equal codes as well as descending ones: 1017 followed by 1030 passes, 1017
    // followed by 1017 does not. With a duplicate, the search would settle on the first of the two
    // and the second text would never be returned.
    if (kErrorTexts[i - 1].code >= kErrorTexts[i].code) return false;
  }
  return true;
}
// A new row therefore goes in at its numeric place, not at the end of its group or of the table.
static_assert(sortedByCode(), "binary search needs ascending, unique codes");

// Row 0 can serve as the fallback because 500 is the lowest code. A row with a lower code would
// push it to position 1 and fail the check that follows.
constexpr size_t kFallbackPosition = 0;
static_assert(kErrorTexts[kFallbackPosition].code == codes::kNoDescription);

// Texts are loaded into a work buffer of this size, so longer ones would be cut.
constexpr size_t kWorkBufferSize = 256;

using Cp1252Texts = std::array<std::string, kErrorTextCount>;

// Converted once, on first use (thread-safe initialisation of a local static).
const Cp1252Texts& cp1252Texts() {
  // The lambda runs during the first call, and other threads that arrive meanwhile wait for it. If
  // it throws, for instance when memory runs out, the array does not count as initialised and the
  // next call converts again.
  static const Cp1252Texts texts = [] {
    Cp1252Texts converted;
    for (size_t i = 0; i < kErrorTextCount; ++i) {
      // Conversion shortens texts with non-ASCII characters: è goes from two bytes to one, and the
      // curved apostrophe in the text of 3006 goes from three bytes to the single byte 0x92.
      converted[i] = vok::text::utf8ToCp1252(kErrorTexts[i].utf8);
      // The limit is applied after conversion, when one character is one byte, so a cut cannot
      // split a character. One byte of the 256 is held back, which leaves 255 at most. The longest
      // message at present, that of 507, has 242 characters and stays whole.
      if (converted[i].size() >= kWorkBufferSize) converted[i].resize(kWorkBufferSize - 1);
    }
    return converted;
  }();
  // Returning a reference avoids copying 142 strings per lookup, and the array outlives the call,
  // so views into it remain usable.
  return texts;
}

// Position of code in the table, or of the fallback text.
size_t positionOf(int32_t code) {
  // std::lower_bound passes the table element first and the wanted value second; the two types
  // differ, so the parameters cannot be swapped.
  const auto byCode = [](const ErrorText& entry, int32_t wanted) { return entry.code < wanted; };
  const auto* end = std::end(kErrorTexts);
  // Finds the first row whose code is not below the wanted one. For 1000 that is position 12,
  // after the twelve rows 500 to 511; for 1018, which has no row, it is the row of 1030.
  const auto* found = std::lower_bound(std::begin(kErrorTexts), end, code, byCode);
  // Both tests are needed, in this order. A code above 3065 gives end, which must not be
  // dereferenced; a code in a gap, such as 1018, gives a row of another code, whose text would be
  // wrong.
  if (found != end && found->code == code) return static_cast<size_t>(found - kErrorTexts);
  // Codes below 500 arrive here too: 0 or a negative number finds row 500 in the search but fails
  // the equality test.
  return kFallbackPosition;
}

}  // namespace

// The view refers to a string that is not modified after the conversion, so callers neither free
// it nor need a copy while the program runs.
std::string_view errorText(int32_t code) { return cp1252Texts()[positionOf(code)]; }

}  // namespace vok::catalogue
