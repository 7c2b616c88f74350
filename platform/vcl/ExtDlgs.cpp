/*
 * Collects masks and entries in one pass over the registered formats, so that the joint entry can
 * come first; the dialog's constructor installs the result as its starting filter.
 */
#include "platform/vcl/ExtDlgs.h"

String GraphicFilter() {
    const std::vector<std::pair<String, String>> formats = TPicture::FileFormats();
    String masks;
    String entries;
    for (const auto& [extension, description] : formats) {
        const String mask = "*." + extension;
        if (!masks.empty()) masks += ";";
        masks += mask;
        entries += "|" + description + " (" + mask + ")|" + mask;
    }
    return "All (" + masks + ")|" + masks + entries;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) { SetFilter(GraphicFilter()); }
