// The status monitor (20010): a column 180 pixels wide of owner-drawn tiles 80 pixels high, one
// per component; each tile's item data is its state (100..103, initially 101); the listener's
// tile shows "Socket caricato" / "Listener in ascolto".
//
// Thread: the main thread.
#pragma once

#include <QListWidget>
#include <array>
#include <vector>

#include "server/app/ui_host.h"
#include "server/ui/components.h"

namespace vok::ui {

inline constexpr int kTileColumnWidth = 180;
inline constexpr int kTileHeight = 80;

class TileColumn : public QListWidget {
 public:
  static constexpr int kStateRole = Qt::UserRole;
  static constexpr int kControlRole = Qt::UserRole + 1;

  explicit TileColumn(QWidget* parent);
  void setTiles(const std::vector<Tile>& tiles);
  // The states of the report, by control number.
  void applyReport(const std::array<int32_t, startup::kComponentCount>& states);
  int32_t stateAt(int row) const;
  int controlAt(int row) const;
  // The two text lines of a tile.
  static std::pair<const char*, const char*> linesOf(int control, int32_t state);
};

}  // namespace vok::ui
