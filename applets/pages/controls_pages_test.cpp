// The device controls' settings: the events page (104) and the components dialog (168).
#include "applets/pages/controls_pages.h"

#include <QPushButton>

#include "applets/pages/page_dialog.h"
#include "applets/pages/pictures.h"
#include "applets/pages/resources.h"
#include "applets/pages/testing/page_testing.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;
namespace s = config::setting;

// Searches the top-level entries only, as no recursive match is asked for. The match is exact, so
// "Componente 1" does not also find "Componente 10". A missing or repeated name fails the test
// without ending it.
QTreeWidgetItem* entryNamed(QTreeWidget* tree, const QString& name) {
  const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly);
  EXPECT_EQ(found.size(), 1) << name.toStdString();
  return found.isEmpty() ? nullptr : found.front();
}

// Both conditions are needed: a Qt item is user-checkable by default, yet shows a box only once a
// check state has been set.
bool hasCheckBox(const QTreeWidgetItem* item) {
  return (item->flags() & Qt::ItemIsUserCheckable) != 0 &&
         item->data(0, Qt::CheckStateRole).isValid();
}

bool checked(const QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }

// Changes the item alone, as a click on its box would; the setting follows when the page saves.
void toggle(QTreeWidgetItem* item) {
  item->setCheckState(0, checked(item) ? Qt::Unchecked : Qt::Checked);
}

// Covers lower case, trailing text and the fallback. "CRF ASTRA" falls back because the applet's
// list lacks it, and "CRF" because a stored text shorter than a type cannot begin with it.
TEST(AppletEcrTypeEntry, StoredTypesSelectByPrefixInTheAppletsOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"CORVO", "CORVO"},         {"corvo 2", "CORVO"},   {"CRF PJ", "CRF PJ"},
      {"crf ej x", "CRF EJ"},     {"CRF ZEF", "CRF ZEF"}, {"QRS 6400", "QRS 6400"},
      {"CRF 2710 b", "CRF 2710"}, {"CRF ASTRA", "PRT_F"}, {"", "PRT_F"},
      {"CRF", "PRT_F"},           {"PRT_F", "PRT_F"}};
  for (const auto& [stored, entry] : cases) EXPECT_EQ(appletEcrTypeEntry(stored), entry) << stored;
}

class EventsPageTest : public PagesTest {
 protected:
  // Settings must be stored before this call, since the page reads them when it opens. The page
  // pointer is for use while the returned dialog is held.
  std::unique_ptr<PageDialog> open() {
    auto dialog = std::make_unique<PageDialog>(new EventsPage(services()), nullptr);
    showAndSettle(dialog.get());
    page = static_cast<EventsPage*>(dialog->page());
    return dialog;
  }
  // The device's single child, or null when the entry is missing or has another number of
  // children.
  QTreeWidgetItem* child(const char* device) {
    QTreeWidgetItem* entry = entryNamed(page->tree(), device);
    return entry != nullptr && entry->childCount() == 1 ? entry->child(0) : nullptr;
  }
  EventsPage* page = nullptr;
};

TEST_F(EventsPageTest, OpeningShowsRetriesFlagsAndTheRegisterType) {
  // Every value here differs from its neighbour in kind: on, off, a lower-case "yes", "DISABLE"
  // and a type with a suffix, so one opening covers each way of showing a flag.
  ASSERT_TRUE(config::setNumRetryCmd(3));
  ASSERT_TRUE(config::setKeyEvent(true));
  ASSERT_TRUE(config::setPiggyEvent(false));
  // Written as raw text because the typed setters take a bool and could not store this spelling.
  ASSERT_TRUE(reg::writeText(s::kDiscartDsyResponse.key, s::kDiscartDsyResponse.name, "yes"));
  ASSERT_TRUE(reg::writeText(s::kBadgeEvent.key, s::kBadgeEvent.name, "DISABLE"));
  ASSERT_TRUE(config::setEcrType("crf zef 2"));
  auto dialog = open();
  EXPECT_EQ(control<QLineEdit>(dialog.get(), res::kEventsRetryEdit)->text(), "3");
  // Fatal on failure, because the loop below indexes seven entries.
  ASSERT_EQ(page->tree()->topLevelItemCount(), 7);
  const char* devices[] = {
      "Chiave",        "Piggy Box",       "Display Cliente", "Display Operatore",
      "Lettore Badge", "Lettore BarCode", "Keyboard"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(page->tree()->topLevelItem(i)->text(0), devices[i]);
  EXPECT_TRUE(checked(child("Chiave")));
  EXPECT_EQ(child("Chiave")->text(0), "Abilita l'uso degli eventi");
  EXPECT_FALSE(checked(child("Piggy Box")));
  EXPECT_TRUE(hasCheckBox(child("Piggy Box")));  // this platform has no system before 5
  EXPECT_TRUE(checked(child("Display Cliente")));
  EXPECT_EQ(child("Display Cliente")->text(0), "Scarta la risposta del controllo");
  // The stored "DISABLE" replaces both the box and the usual caption.
  EXPECT_FALSE(hasCheckBox(child("Lettore Badge")));
  EXPECT_EQ(child("Lettore Badge")->text(0), "DISABLE");
  auto* type = control<QComboBox>(dialog.get(), res::kEventsEcrType);
  // The display order puts CRF ZEF before CRF EJ, unlike the order of the prefix tests.
  EXPECT_EQ(entries(type),
            (QStringList{"CORVO", "CRF PJ", "CRF ZEF", "CRF EJ", "CRF 2710", "QRS 6400", "PRT_F"}));
  // "crf zef 2" is matched in upper case and by prefix.
  EXPECT_EQ(type->currentText(), "CRF ZEF");
}

TEST_F(EventsPageTest, TheRetriesEditTurnsFiveOrMoreToZeroAndItsArrowsStayWithinRange) {
  auto dialog = open();
  auto* edit = control<QLineEdit>(dialog.get(), res::kEventsRetryEdit);
  // Setting the text alone does not apply the rule; losing the focus does. 7 is above the maximum
  // of 4, so it turns to 0 and is not cut down to 4.
  edit->setText("7");
  loseFocus(edit);
  EXPECT_EQ(edit->text(), "0");
  // The top of the range is still accepted, which fixes the boundary between 4 and 5.
  edit->setText("4");
  loseFocus(edit);
  EXPECT_EQ(edit->text(), "4");
  QWidget* upDown = control<QWidget>(dialog.get(), res::kEventsRetryUpDown);
  const QList<QToolButton*> arrows = upDown->findChildren<QToolButton*>();
  // Fatal on failure, because both arrows are indexed next.
  ASSERT_EQ(arrows.size(), 2);
  click(arrows[0]);  // up, at the top of the range
  EXPECT_EQ(edit->text(), "4");
  // The down arrow steps from 4 to 3, which shows that the earlier up click left the value at 4.
  click(arrows[1]);
  EXPECT_EQ(edit->text(), "3");
}

// One flag goes from off to on and another from on to off, so a save that wrote a fixed value
// would fail.
TEST_F(EventsPageTest, OkWritesRetriesFlagsAndTypeAndLeavesADisabledFlag) {
  ASSERT_TRUE(config::setNumRetryCmd(1));
  ASSERT_TRUE(config::setKeyEvent(false));
  ASSERT_TRUE(config::setKbdEvent(true));
  ASSERT_TRUE(reg::writeText(s::kBadgeEvent.key, s::kBadgeEvent.name, "DISABLE"));
  ASSERT_TRUE(config::setEcrType("CORVO"));
  auto dialog = open();
  // No loss of focus is simulated for this text, so the result relies on save() applying the rule
  // itself.
  control<QLineEdit>(dialog.get(), res::kEventsRetryEdit)->setText("9");
  toggle(child("Chiave"));
  toggle(child("Keyboard"));
  choose(control<QComboBox>(dialog.get(), res::kEventsEcrType), "QRS 6400");
  click(control<QPushButton>(dialog.get(), res::kIdOk));
  EXPECT_EQ(config::numRetryCmd(), 0u);  // 9 is refused as the edit refuses it
  EXPECT_TRUE(config::keyEvent());
  EXPECT_FALSE(config::kbdEvent());
  EXPECT_EQ(config::readFlagText(s::kBadgeEvent), "DISABLE");
  // This flag was not set by the test: an untouched, unchecked box is still written, as "NO".
  EXPECT_EQ(config::readFlagText(s::kPiggyEvent), "NO");
  EXPECT_EQ(config::ecrType(), "QRS 6400");
}

// Edits stay in the widgets until save() runs, so the stored count remains 1 although 2 was typed.
TEST_F(EventsPageTest, CancelWritesNothing) {
  ASSERT_TRUE(config::setNumRetryCmd(1));
  ASSERT_TRUE(config::setEcrType("CORVO"));
  auto dialog = open();
  control<QLineEdit>(dialog.get(), res::kEventsRetryEdit)->setText("2");
  toggle(child("Chiave"));
  click(control<QPushButton>(dialog.get(), res::kIdCancel));
  EXPECT_EQ(config::numRetryCmd(), 1u);
  EXPECT_EQ(config::readFlagText(s::kKeyEvent), "");
}

class ComponentsPageTest : public PagesTest {
 protected:
  // Gives each test a list file of 17 components, numbered 0 to 16. NUMBER and the loop's bound
  // must agree, and the file has to exist before a page is opened, as load() reads the names from
  // it.
  ComponentsPageTest() {
    std::string ini = "[COMPONENT]\r\nNUMBER=17\r\n[NAME]\r\n";
    for (int n = 0; n < 17; ++n) {
      ini += "CpName" + std::to_string(n) + "=Componente " + std::to_string(n) + "\r\n";
    }
    EXPECT_TRUE(fs::writeFileAtomic(file("list.ini"), ini));
    EXPECT_TRUE(config::setListIni(file("list.ini")));
  }
  std::unique_ptr<PageDialog> open() {
    auto dialog = std::make_unique<PageDialog>(new ComponentsPage(services()), nullptr);
    showAndSettle(dialog.get());
    page = static_cast<ComponentsPage*>(dialog->page());
    return dialog;
  }
  // Finds a component by the name the constructor wrote for it, so n is the component's number and
  // not its row: entry(1) is row 0.
  QTreeWidgetItem* entry(int n) {
    return entryNamed(page->tree(), QString("Componente %1").arg(n));
  }
  ComponentsPage* page = nullptr;
};

TEST_F(ComponentsPageTest, TheTreeListsComponentsOneToNumberMinusTwoWithTheirFlags) {
  // Even components are on and odd ones off, so a flag read for the wrong neighbour shows up.
  for (int n = 0; n < 16; ++n) ASSERT_TRUE(config::setUseCtrl(n, n % 2 == 0));
  // Must follow the loop, which would otherwise overwrite the text for component 7.
  ASSERT_TRUE(reg::writeText(s::useCtrl(7).key, s::useCtrl(7).name, "DISABLE"));
  ASSERT_TRUE(config::setKeyEvent(true));
  ASSERT_TRUE(config::setBarCodeEvent(false));
  auto dialog = open();
  ASSERT_EQ(page->tree()->topLevelItemCount(), 15);  // components 1 to 15 of 17
  EXPECT_EQ(page->tree()->topLevelItem(0)->text(0), "Componente 1");
  EXPECT_EQ(page->tree()->topLevelItem(14)->text(0), "Componente 15");
  const QImage plain = picture(res::kBitmapComponent, 1).toImage();
  const QImage withFlag = picture(res::kBitmapComponent, 2).toImage();
  // Guards the icon checks below: were the two pictures equal, they could not tell one kind of
  // entry from the other.
  ASSERT_NE(plain, withFlag);
  // Component numbers that carry a second flag, with the caption expected for it.
  const std::pair<int, const char*> seconds[] = {
      {2, "Abilita l'uso degli eventi"},       {4, "Scarta la risposta del controllo"},
      {5, "Scarta la risposta del controllo"}, {6, "Abilita l'uso degli eventi"},
      {9, "Abilita l'uso degli eventi"},       {10, "Abilita l'uso degli eventi"},
      {13, "Abilita l'uso degli eventi"}};
  for (int n = 1; n <= 15; ++n) {
    SCOPED_TRACE(n);
    QTreeWidgetItem* e = entry(n);
    ASSERT_NE(e, nullptr);
    const auto second = std::find_if(std::begin(seconds), std::end(seconds),
                                     [&](const auto& p) { return p.first == n; });
    const bool hasSecond = second != std::end(seconds);
    // Fatal on failure, because the children are indexed below.
    ASSERT_EQ(e->childCount(), hasSecond ? 2 : 1);
    EXPECT_EQ(e->icon(0).pixmap(16, 16).toImage(), hasSecond ? withFlag : plain);
    // Component 7 still has its one child, but as plain text in place of the box.
    if (n == 7) {
      EXPECT_FALSE(hasCheckBox(e->child(0)));
      EXPECT_EQ(e->child(0)->text(0), "DISABLE");
    } else {
      EXPECT_EQ(e->child(0)->text(0), "Utilizza il controllo");
      EXPECT_EQ(checked(e->child(0)), n % 2 == 0);
    }
    // Without a match, second is the end iterator and must not be dereferenced.
    if (hasSecond) {
      EXPECT_EQ(e->child(1)->text(0), second->second);
    }
  }
  // Entry 2 is the key switch, whose event flag was stored as on above.
  EXPECT_TRUE(checked(entry(2)->child(1)));
  EXPECT_FALSE(checked(entry(10)->child(1)));
}

// With no names to list, the last component number falls below 1 and load() adds no entry.
TEST_F(ComponentsPageTest, WithoutAComponentListTheTreeIsEmpty) {
  ASSERT_TRUE(config::setListIni(file("missing.ini")));
  auto dialog = open();
  EXPECT_EQ(page->tree()->topLevelItemCount(), 0);
}

TEST_F(ComponentsPageTest, TheTypeComboSelectsTheRegisterTypeIndex) {
  // "CRF ASTRA JET 3" also begins with "CRF ASTRA", so the longer type has to win. "CRF ZEF" is a
  // type of the applet's list but not of this one, hence the fallback.
  const std::pair<const char*, const char*> cases[] = {{"CRF ASTRA JET 3", "CRF ASTRA JET"},
                                                       {"crf astra", "CRF ASTRA"},
                                                       {"CORVO", "CORVO"},
                                                       {"CRF ZEF", "PRT_F"},
                                                       {"", "PRT_F"}};
  // A new dialog is opened for each case, because a page takes its values from the configuration
  // when it opens.
  for (const auto& [stored, shown] : cases) {
    ASSERT_TRUE(config::setEcrType(stored));
    auto dialog = open();
    auto* type = control<QComboBox>(dialog.get(), res::kComponentsEcrType);
    EXPECT_EQ(entries(type),
              (QStringList{"CORVO", "CRF PJ", "CRF EJ", "CRF ASTRA JET", "CRF ASTRA", "PRT_F"}));
    EXPECT_EQ(type->currentText(), shown) << stored;
  }
}

TEST_F(ComponentsPageTest, AnotherTypeUnchecksBothBoxesOfTheKeySwitchOnly) {
  ASSERT_TRUE(config::setEcrType("CORVO"));
  ASSERT_TRUE(config::setUseCtrl(2, true));
  ASSERT_TRUE(config::setKeyEvent(true));
  // Component 6 also has two flags, and serves as the control that must keep its box.
  ASSERT_TRUE(config::setUseCtrl(6, true));
  auto dialog = open();
  auto* type = control<QComboBox>(dialog.get(), res::kComponentsEcrType);
  choose(type, "CORVO");  // the same type: nothing changes
  EXPECT_TRUE(checked(entry(2)->child(0)));
  // A different entry clears both the use flag and the event flag of component 2.
  choose(type, "CRF EJ");
  EXPECT_FALSE(checked(entry(2)->child(0)));
  EXPECT_FALSE(checked(entry(2)->child(1)));
  EXPECT_TRUE(checked(entry(6)->child(0)));
}

TEST_F(ComponentsPageTest, OkWritesRetriesTypeAndEveryBoxAndCancelNothing) {
  // Everything starts as on, so each off value found at the end was caused by a step of this test.
  for (int n = 0; n < 16; ++n) ASSERT_TRUE(config::setUseCtrl(n, true));
  ASSERT_TRUE(reg::writeText(s::kPiggyEvent.key, s::kPiggyEvent.name, "DISABLE"));
  ASSERT_TRUE(config::setNumRetryCmd(2));
  ASSERT_TRUE(config::setEcrType("CORVO"));
  {
    auto dialog = open();
    // This toggle is dropped with the cancelled dialog; the block ends that dialog before the
    // second one opens and page is set again.
    toggle(entry(3)->child(0));
    click(control<QPushButton>(dialog.get(), res::kIdCancel));
    EXPECT_TRUE(config::useCtrl(3));
  }
  auto dialog = open();
  control<QLineEdit>(dialog.get(), res::kComponentsRetryEdit)->setText("4");
  toggle(entry(3)->child(0));
  // The keyboard's event flag, the second child of component 13, goes from off to on.
  toggle(entry(13)->child(1));
  // Has a side effect besides the type: it unchecks the key switch's boxes, which OK then writes
  // as off.
  choose(control<QComboBox>(dialog.get(), res::kComponentsEcrType), "CRF PJ");
  click(control<QPushButton>(dialog.get(), res::kIdOk));
  EXPECT_EQ(config::numRetryCmd(), 4u);
  EXPECT_EQ(config::ecrType(), "CRF PJ");
  EXPECT_FALSE(config::useCtrl(3));
  EXPECT_FALSE(config::useCtrl(2));  // unchecked by the new type
  EXPECT_FALSE(config::keyEvent());
  EXPECT_TRUE(config::kbdEvent());
  // Component 15 is the last one shown; its untouched box is written back with the value it had.
  EXPECT_TRUE(config::useCtrl(15));
  EXPECT_TRUE(config::useCtrl(0));  // not in the tree: left alone
  EXPECT_EQ(config::readFlagText(s::kPiggyEvent), "DISABLE");
}

}  // namespace
}  // namespace vok::pages
