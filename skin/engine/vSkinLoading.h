#pragma once
// The state a skin load shares between the manager's readers: the options text being read, the
// unpacked container of a packed skin, and the skin editor's data block.
//
// Threads: the user-interface thread, while a skin loads.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Messages.h"
#include "skin/engine/vSkinOptions.h"
#include "skin/engine/vnSkinPack.h"

class TvSkinManager;

// Set for good by the first editor data block: a folder wins over a packed file of the same name.
extern bool UnPackedFirst;

// The options text while a load runs.
extern std::unique_ptr<TvSkinOptions> SkinFile;
// The unpacked container of a packed file or stored skin while a load runs.
extern std::unique_ptr<TvnSkinConvertor> sc;
// The options text of an editor data block while it is applied.
extern std::unique_ptr<TStringList> vnMemSkinFile;

// The skin editor's data block: tag 0xA400, name, folder and options text, ANSI.
constexpr std::uint32_t kSkinEditorDataSize = 30646;
constexpr std::uint32_t kSkinEditorTag = 0xA400;
// Applies an editor data block (WM_COPYDATA with wParam 7) to the manager; a block shorter than
// its layout is ignored.
void ReceiveData(TMessage& message, TvSkinManager* manager);
