// The register description: model, serial number, software releases, nationality, dates,
// currency, header and courtesy lines, and the capabilities of displays, printer, drawers, key
// switch and piggy-back unit, as 43 numbered information items. It is read from the device
// controls' properties when the register may be asked, and kept in the register properties
// file (INI form; a missing file is first copied from the template of the register type).
//
// Thread: loading, refreshing, the register query and GetEcrInfoForCommand run on the core
// thread (they call the device controls). GetEcrItem and FormatEcrItem may be called from any
// thread (the job thread reads items for GETINFO); the items are guarded for that.
#pragma once

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "server/exec/device_manager/device_manager.h"
#include "server/exec/ecr_properties/ecr_items.h"

namespace vok::ecr {

class EcrProperties {
 public:
  static constexpr size_t kTextMax = 512;            // bytes kept of a text item
  static constexpr size_t kPathMax = 255;            // bytes of the file path
  static constexpr size_t kFileValueCapacity = 256;  // a value read from the file: 255 bytes
  static constexpr size_t kCommandAnswerMax = 64;
  static constexpr size_t kRowMax = 63;  // a formatted row of the properties dialog
  static constexpr std::string_view kNoSetting = "<No Setting>";

  EcrProperties() = default;
  EcrProperties(const EcrProperties&) = delete;
  EcrProperties& operator=(const EcrProperties&) = delete;

  // The controls whose properties are read (the device control manager); null: none.
  void setControls(const devices::ControlLookup* controls) { controls_ = controls; }
  // 1 when a path is given and stored; 0 for no path, or one longer than 255 bytes (nothing
  // changes).
  int SetPropertiesFile(std::string_view path);
  const std::string& propertiesFile() const { return file_; }

  // For a register with a component in error. The file exists: the description is read from
  // it, whatever its Setting; the register is not asked and the file not written. Otherwise it
  // is made from the template and the description keeps its values.
  void LoadEcrProperties();
  // Makes the file from the template when it is missing; force writes Setting "NO" first.
  // Setting other than "NO" (exactly): the description is read from the file. Otherwise the
  // register is asked and the file rewritten with Setting "SI".
  void RefreshEcrProperties(bool force);
  // Reads every item from the controls that are loaded; a failed read keeps the item.
  void QueryEcrProperties();
  // Reads again the currency, header and courtesy lines and the printer's fonts and styles.
  void RefreshPrinterProperties();

  // The item as text (numbers in decimal, item 9 "Euro" or "Lire"); false and out untouched
  // for an item outside 1 to 43.
  bool GetEcrItem(int item, std::string& out) const;
  // The item of an information command's index, cut to 64 characters; empty when the pair has
  // no item. The answer is one buffer, valid until the next call.
  const std::string& GetEcrInfoForCommand(int commandIndex, int itemIndex);
  // The row of the properties dialog: the format with its first "%s" (items 1 to 9, 39 to 43)
  // or "%d" (items 11, 12, 16, 17, 20, 37) replaced by the item, "%%" by "%", cut to 63
  // characters; empty for any other item.
  std::string FormatEcrItem(int item, std::string_view format) const;

  // Raw access for the dialogs and tests.
  int16_t number(int item) const;
  std::string text(int item) const;

 private:
  bool fileExists() const;
  void copyTemplate() const;
  void loadFromFile();
  void writeToFile() const;
  void readItem(com::Dispatch& control, int item);

  const devices::ControlLookup* controls_ = nullptr;
  std::string file_;
  mutable std::shared_mutex lock_;  // guards the items: exclusive writers, shared readers
  std::array<std::string, kItemCount + 1> texts_;
  std::array<int16_t, kItemCount + 1> numbers_{};
  std::string commandAnswer_;
};

}  // namespace vok::ecr
