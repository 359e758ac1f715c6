/*
 * Checks the shipped data in the form their readers get: the tests take a file through
 * installed(), or through InstalledIni where the profile reader needs a file on disk, so the
 * converted bytes are judged and not the sources. The checks cover the table itself, the
 * conversion, and then the content of each kind of file: templates, component list, dictionary,
 * messages, test jobs, DTD and help. Many of the numbers are limits of the readers, so a change to
 * a data file that fails here would reach a reader that cannot take it.
 */
#include "tools/vokinstall/data_files.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "tools/vokinstall/layout.h"

namespace vok::install {
namespace {

// Takes the encoding from the table, so a test sees what an installation would write. A source
// without a row fails the test and gives an empty text; one with a row must be built in, as the
// optional is dereferenced unchecked.
std::string installed(std::string_view source) {
  for (const DataFile& f : dataFiles()) {
    if (f.source == source) return installedContent(*embeddedData(source), f.encoding);
  }
  ADD_FAILURE() << source << " is not installed";
  return {};
}

// An installed INI written to a temporary file, for the profile reader.
class InstalledIni {
 public:
  // An EXPECT and not an ASSERT, which returns from its function and cannot be used in a
  // constructor.
  explicit InstalledIni(std::string_view source) {
    EXPECT_TRUE(fs::writeFileAtomic(path_, installed(source)));
  }
  const std::string& path() const { return path_; }

 private:
  // Must stay declared before path_, whose initialiser uses it. The folder lives as long as this
  // object, so path() must not be used after it.
  testing::TempDir dir_;
  std::string path_ = dir_.file("file.ini");
};

TEST(DataFiles, EveryFileIsBuiltInAndHasItsOwnTarget) {
  std::set<std::string_view> targets;
  for (const DataFile& f : dataFiles()) {
    SCOPED_TRACE(f.source);
    EXPECT_TRUE(embeddedData(f.source).has_value());
    // insert() reports false when the target is already in the set, which means two rows would
    // write the same file.
    EXPECT_TRUE(targets.insert(f.target).second);
  }
  EXPECT_FALSE(embeddedData("no/such/file").has_value());
}

TEST(DataFiles, TextFilesBecomeCp1252WithCrLf) {
  // Both kinds of line end in one text: the LF gains a CR and the CR LF is not doubled.
  EXPECT_EQ(installedContent("a\nb\r\nc", Encoding::Cp1252Crlf), "a\r\nb\r\nc");
  EXPECT_EQ(installedContent("caffè\n", Encoding::Cp1252Crlf), "caff\xe8\r\n");
  EXPECT_EQ(installedContent("caffè\n", Encoding::AsIs), "caffè\n");
  for (const DataFile& f : dataFiles()) {
    if (f.encoding != Encoding::Cp1252Crlf) continue;
    SCOPED_TRACE(f.source);
    const std::string_view source = *embeddedData(f.source);
    const std::string out = installedContent(source, f.encoding);
    // Every character has a CP1252 byte (nothing became '?'), and every line ends in CR LF.
    EXPECT_EQ(std::count(out.begin(), out.end(), '?'),
              std::count(source.begin(), source.end(), '?'));
    // Back in UTF-8 and less its CRs, the text must have the source's size. "caffè\n" has 7 bytes;
    // installed and turned back it has 8, one of them a CR, so 7 again. A CR in the source itself
    // makes the sizes differ, so this also holds the data files to plain LF.
    EXPECT_EQ(text::cp1252ToUtf8(out).size() - std::count(out.begin(), out.end(), '\r'),
              source.size());
    for (size_t i = out.find('\n'); i != std::string::npos; i = out.find('\n', i + 1)) {
      // Stops the test before out[i - 1] would reach in front of the text.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(out[i - 1], '\r');
    }
  }
}

TEST(DataFiles, ScriptsAreExecutableShellScripts) {
  for (std::string_view script : {"scripts/VOKMove.sh", "scripts/VOKClear.sh"}) {
    SCOPED_TRACE(script);
    // Every call gives a span of the same static table, so iterators from separate calls belong
    // together.
    const auto it = std::find_if(dataFiles().begin(), dataFiles().end(),
                                 [&](const DataFile& f) { return f.source == script; });
    ASSERT_NE(it, dataFiles().end());
    EXPECT_TRUE(it->executable);
    // With CR LF the kernel would take the CR as part of the interpreter's name and the script
    // would not start.
    EXPECT_EQ(it->encoding, Encoding::AsIs);
    EXPECT_TRUE(embeddedData(script)->starts_with("#!/bin/sh\n"));
  }
}

TEST(DataFiles, TemplatesAreUnfilledRegisterPropertiesFiles) {
  const std::pair<const char*, const char*> templates[] = {
      {"template/DEFCorvo.ini", "CORVO"},     {"template/DEFPJ.ini", "CRF PJ"},
      {"template/DEFEJ.ini", "CRF EJ"},       {"template/DEFAstraJet.ini", "CRF ASTRA JET"},
      {"template/DEFAstra.ini", "CRF ASTRA"}, {"template/DEFGen.ini", "PRT_F"},
  };
  const std::pair<const char*, std::vector<const char*>> sections[] = {
      {"ECR",
       {"Setting", "Type", "Number", "Software", "Nazione", "DataFiscale", "DataEuro", "Header",
        "Footer", "Euro", "VersioneVok", "VersioneVokFis", "VersioneVokGest", "VersioneVokDB",
        "VersioneSW"}},
      {"DISPLAY CLIENTE", {"NChar", "NLine", "Type", "Brightness", "Blinking"}},
      {"DISPLAY OPERATORE", {"NChar", "NLine", "Type", "Brightness", "Blinking"}},
      {"STAMPANTE",
       {"NChar", "Bold", "DoubleHeight", "DoubleWidth", "Underline", "Font", "Fonts", "Cutter",
        "Journal", "Receive"}},
      {"CASSETTI", {"Drawners"}},
      {"CHIAVE", {"Posizioni"}},
      {"PIG CONTROL",
       {"Posizioni", "DisplayType", "Rows", "Cols", "Brightness", "Blinking", "Drawners"}},
  };
  for (const auto& [source, type] : templates) {
    SCOPED_TRACE(source);
    InstalledIni ini(source);
    EXPECT_EQ(profile::getString(ini.path(), "ECR", "Setting", "?"), "NO");
    EXPECT_EQ(profile::getString(ini.path(), "ECR", "Type", "?"), type);
    EXPECT_GT(profile::getInt(ini.path(), "STAMPANTE", "NChar", 0), 0);
    for (const auto& [section, keys] : sections) {
      const std::vector<std::string> present = profile::keyNames(ini.path(), section);
      // The same number of keys, and below each expected one found: together they also rule out a
      // key too many. A key added to a template must therefore be added to the list above, and to
      // all six templates.
      EXPECT_EQ(present.size(), keys.size()) << section;
      for (const char* key : keys) {
        // The default tells a missing key from one that is there with an empty value, which is
        // allowed.
        EXPECT_NE(profile::getString(ini.path(), section, key, "<missing>"), "<missing>")
            << section << "/" << key;
      }
    }
  }
}

TEST(DataFiles, ComponentListNamesTheSixteenControlsAndTheListener) {
  InstalledIni ini("VOKComponents.ini");
  // Numbered from 0: CpName0 to CpName15 are the sixteen controls and CpName16 is the listener, 17
  // in all.
  EXPECT_EQ(profile::getInt(ini.path(), "COMPONENT", "NUMBER", 0), 17);
  for (int n = 0; n < 17; ++n) {
    const std::string name =
        profile::getString(ini.path(), "NAME", "CpName" + std::to_string(n), "");
    EXPECT_FALSE(name.empty()) << n;
    EXPECT_LE(name.size(), 32u) << n;  // the start-up report shows 32 characters
  }
  EXPECT_EQ(profile::getString(ini.path(), "NAME", "CpName0", ""), "Box di connessione");
  EXPECT_EQ(profile::getString(ini.path(), "NAME", "CpName16", ""), "Listener di rete");
}

TEST(DataFiles, DictionaryEntriesAreComplete) {
  InstalledIni ini("VOKDictionary.ini");
  const int entries = profile::getInt(ini.path(), "TAG", "nTag", 0);
  ASSERT_GT(entries, 0);
  std::set<std::string> commands;
  // Numbered from 1, unlike the component list: Tag1 up to Tag<nTag>. Each tag's text is also the
  // name of a section of its own, with Field, nValue and the pairs Const1/Value1, Const2/Value2
  // and so on.
  for (int i = 1; i <= entries; ++i) {
    const std::string command =
        profile::getString(ini.path(), "TAG", "Tag" + std::to_string(i), "");
    SCOPED_TRACE(command);
    // Has to stop the test here, since the name serves as the section for the lookups below.
    ASSERT_FALSE(command.empty());
    EXPECT_LE(command.size(), 20u);
    // A command listed twice would have both entries read the same section.
    EXPECT_TRUE(commands.insert(command).second);
    EXPECT_FALSE(profile::getString(ini.path(), command, "Field", "").empty());
    const int values = profile::getInt(ini.path(), command, "nValue", 0);
    ASSERT_GT(values, 0);
    EXPECT_LT(values, 1000);  // read as at most three digits
    for (int v = 1; v <= values; ++v) {
      const std::string constant =
          profile::getString(ini.path(), command, "Const" + std::to_string(v), "");
      EXPECT_FALSE(constant.empty());
      EXPECT_EQ(constant.find(' '),
                std::string::npos);  // a blank would end it in the compiled file
      EXPECT_NE(profile::getString(ini.path(), command, "Value" + std::to_string(v), ""), "");
    }
  }
  EXPECT_TRUE(commands.count("E_PAYMENT"));
  EXPECT_EQ(profile::getString(ini.path(), "E_PAYMENT", "Const1", ""), "CONTANTI");
}

TEST(DataFiles, MessageFileExplainsEveryStartUpStatus) {
  const std::string data = installed("VOKMessage.dat");
  for (int status = 0; status <= 3; ++status) {
    SCOPED_TRACE(status);
    // The line end is part of the marker, so the search for "//MSG1" cannot stop at a longer
    // number such as "//MSG10".
    const std::string marker = "//MSG" + std::to_string(status) + "\r\n";
    const size_t start = data.find(marker);
    ASSERT_NE(start, std::string::npos);
    // The marker counts only at the start of a line.
    ASSERT_TRUE(start == 0 || data[start - 1] == '\n');
    const size_t end = data.find("//END\r\n", start);
    ASSERT_NE(end, std::string::npos);
    // What lies between the marker's line and "//END", with the CR LF of the last text line; the
    // limit of 2048 includes the line ends.
    const std::string block = data.substr(start + marker.size(), end - start - marker.size());
    EXPECT_FALSE(block.empty());
    EXPECT_LE(block.size(), 2048u);
    for (size_t pos = 0; pos < block.size();) {
      const size_t eol = block.find("\r\n", pos);
      // The length of one line without its CR LF.
      EXPECT_LE(eol - pos, 255u);
      pos = eol + 2;
    }
  }
  EXPECT_NE(data.find("\xe8"), std::string::npos);  // "è" as its CP1252 byte
}

TEST(DataFiles, TestJobsAreShortReceiptsOfTheJobFormat) {
  const char* jobs[] = {"Test-Corvo.xml",    "Test-PJ.xml",    "Test-EJ.xml",
                        "Test-AstraJet.xml", "Test-Astra.xml", "Test-gen.xml"};
  for (const char* job : jobs) {
    SCOPED_TRACE(job);
    const std::string data = installed(std::string("template/") + job);
    // No declaration: the file is valid as it is and after a client puts the header in front.
    EXPECT_EQ(data.find("<?xml"), std::string::npos);
    // NOBLANKS drops the line breaks and indents between elements; without it they would be text
    // nodes and fail the element check below. With no declaration the parser reads UTF-8, so an
    // accented letter, a single CP1252 byte once installed, would make the job unreadable.
    xmlDocPtr doc = xmlReadMemory(data.data(), static_cast<int>(data.size()), job, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "ECR");
    std::vector<std::string> commands;
    for (xmlNodePtr holder = root->children; holder != nullptr; holder = holder->next) {
      ASSERT_EQ(holder->type, XML_ELEMENT_NODE);
      ASSERT_NE(holder->children, nullptr);
      // Each child of ECR is only a wrapper; the command is the name of the first element inside
      // it. The name is copied, as the nodes go with xmlFreeDoc().
      commands.emplace_back(reinterpret_cast<const char*>(holder->children->name));
    }
    xmlFreeDoc(doc);
    // Must stop the test when it fails: front() and back() need a filled list. Four is the
    // shortest receipt: FISCALOPEN, SALE, PAYMENT, FISCALCLOSE.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands.front(), "FISCALOPEN");
    EXPECT_EQ(commands.back(), "FISCALCLOSE");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "SALE"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "PAYMENT"), commands.end());
  }
}

TEST(DataFiles, DtdDeclaresTheJobElements) {
  // Searched as plain text and not parsed, so even a changed blank inside one of these
  // declarations fails the test. The one for E_RETGOODS_CANCEL_A is left open, and its content may
  // change.
  const std::string dtd = installed("VOKJob.dtd");
  for (const char* declaration :
       {"<!ELEMENT ECR (CMD)*>", "<!ELEMENT CMD (%command;)>", "<!ELEMENT SALE (%parameter;)*>",
        "<!ELEMENT E_RETGOODS_CANCEL_A", "<!ELEMENT DESCRIPTION (#PCDATA)>"}) {
    EXPECT_NE(dtd.find(declaration), std::string::npos) << declaration;
  }
}

TEST(DataFiles, HelpHasTheStartPage) {
  // The title is searched without its closing tag, so words may follow the name.
  EXPECT_NE(installed("help/vokserver_home.htm").find("<title>VOK Manager Server"),
            std::string::npos);
}

}  // namespace
}  // namespace vok::install
