// Helpers of the translator's tests: a private installation (registry, Root with the dictionary
// source, IORoot with IN, OUT and TEMP) and whole-file reads and writes.
//
// The dictionary is built once per process, at the first InitVOKXML, so the installation that
// names it is set up once for the whole test program (TranslatorEnvironment) and each test gets
// its own exchange folders (TranslatorTest).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/xmljob/vokxml.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace vok::xmljob::testing {

inline constexpr const char* kMainKey = "Software\\Moravel Quadrix\\VOK Manager";
inline constexpr const char* kDictionaryKey = "Software\\Moravel Quadrix\\VOK Manager\\Dictionary";
inline constexpr const char* kIoFolderKey = "Software\\Moravel Quadrix\\VOK Manager\\IOFolder";

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> splitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The dictionary source every test program of the translator installs (CP1252, CR LF).
inline std::string dictionarySource() {
  return "[TAG]\r\n"
         "nTag=2\r\n"
         "Tag1=PAYMENT\r\n"
         "Tag2=OPENDRAWER\r\n"
         "[PAYMENT]\r\n"
         "Field=TYPE\r\n"
         "nValue=2\r\n"
         "Const1=CONTANTI\r\n"
         "Value1=1\r\n"
         "Const2=ASSEGNO\r\n"
         "Value2=2\r\n"
         "[OPENDRAWER]\r\n"
         "Field=Drawer\r\n"
         "nValue=2\r\n"
         "Const1=Primo\r\n"
         "Value1=1\r\n"
         "Const2=Secondo\r\n"
         "Value2=-2\r\n";
}

// Registry and Root for the whole test program; install it once in one source of the program:
//   const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new
//   TranslatorEnvironment);
class TranslatorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<vok::testing::TempDir>();
    registry_ =
        std::make_unique<vok::testing::ScopedEnv>("VOK_REGISTRY", root_->file("registry.db"));
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, kDictionaryKey));
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, kIoFolderKey));
    ASSERT_TRUE(reg::writeText(kMainKey, "Root", root_->path()));
    ASSERT_TRUE(reg::writeText(kDictionaryKey, "IniFile", "Dictionary.ini"));
    ASSERT_TRUE(reg::writeText(kDictionaryKey, "DicFile", "Dictionary.dic"));
    writeBytes(root_->file("Dictionary.ini"), dictionarySource());
    rootPath() = root_->path();
  }
  void TearDown() override {
    registry_.reset();
    root_.reset();
  }
  // Root of the installation.
  static std::string& rootPath() {
    static std::string path;
    return path;
  }

 private:
  std::unique_ptr<vok::testing::TempDir> root_;
  std::unique_ptr<vok::testing::ScopedEnv> registry_;
};

// Each test: fresh exchange folders under IORoot and the catalogue's command list; the
// translator is released at the end.
class ExchangeFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg::writeText(kIoFolderKey, "IORoot", io_.path()));
    for (const char* folder : {"IN", "OUT", "TEMP"}) {
      ASSERT_TRUE(std::filesystem::create_directory(io_.file(folder)));
    }
    commands_.resize(GetCommandNumber());
    ASSERT_EQ(GetCommandList(commands_.data()), 0);
  }
  void TearDown() override { EXPECT_EQ(ReleaseVOKXML(), VOKXML_OK); }

  int32_t init() { return InitVOKXML(commands_.data(), static_cast<int32_t>(commands_.size())); }

  std::string in(const std::string& name) const { return io_.file("IN/" + name); }
  std::string out(const std::string& name) const { return io_.file("OUT/" + name); }
  std::string temp(const std::string& name) const { return io_.file("TEMP/" + name); }
  const std::string& ioRoot() const { return io_.path(); }

  // Writes a job into IN; its path.
  std::string job(const std::string& name, const std::string& text) const {
    writeBytes(in(name), text);
    return in(name);
  }
  // A command file path in TEMP.
  std::string commandFile() const { return temp("VOKTEST.tmp"); }

  // The command lines after the five header comments and CONFIG;1.
  static std::vector<std::string> commandLines(const std::string& path) {
    std::vector<std::string> lines = splitCrLf(readBytes(path));
    if (lines.size() < 6) return {};
    return {lines.begin() + 6, lines.end()};
  }

  // One command element through TranslateTagToString: {result, line}.
  static std::pair<int32_t, std::string> translate(const std::string& fragment) {
    std::vector<char> destination(VOKXML_LINE_CAPACITY, '\0');
    const int32_t result = TranslateTagToString(fragment.c_str(), destination.data());
    return {result, result == VOKXML_OK ? std::string(destination.data()) : std::string()};
  }

  std::vector<CommandEntry> commands_;

 private:
  vok::testing::TempDir io_;
};

// As above, with the translator initialised.
class TranslatorTest : public ExchangeFoldersTest {
 protected:
  void SetUp() override {
    ExchangeFoldersTest::SetUp();
    ASSERT_EQ(init(), VOKXML_OK);
  }
};

}  // namespace vok::xmljob::testing
