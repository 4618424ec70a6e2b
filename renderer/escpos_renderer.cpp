/*
 * Builds a whole receipt as one ESC/POS byte buffer from JSON data, a JSON template and an
 * optional closing image. The printer reset goes first, then the template's items, the image and
 * the partial cut. Text items are gathered in a reused string and appended when kept, while
 * symbols go straight to the output buffer. A step that cannot append ends the run with a null
 * result.
 */
#include "escpos_renderer.h"

#include "escpos.h"
#include "escpos_graphics.h"
#include "escpos_lines.h"
#include "item_walk.h"
#include "json_document.h"
#include "json_types.h"
#include "output_buffer.h"
#include "placeholder.h"
#include "rows.h"
#include "template_items.h"
#include "template_model.h"

namespace {

void appendFeed(std::string& out, int lines) {
    appendCommand(out, [lines](int& len) { return EscPos::printAndFeedLines(lines, len); });
}

// The steps keep a reference to commands, so it must outlive them; lineWidth is copied because
// this call returns before they run.
RowSteps escPosSteps(int lineWidth, const LineCommands& commands) {
    RowSteps steps;
    steps.columns = [lineWidth, &commands](std::string& out, const JsonValue& data,
                                           const std::string& groupKey, const Element* first, size_t count) {
        appendMultiText(out, data, groupKey, first, count, lineWidth, commands);
    };
    steps.fullLine = [&commands](std::string& out, const std::string& text, const ElementStyle& style) {
        appendTextWithText(out, text, style, commands);
    };
    steps.separator = [lineWidth, &commands](std::string& out) { appendSeparator(out, lineWidth, commands); };
    steps.lineFeed = [](std::string& out) { appendFeed(out, 1); };
    return steps;
}

}  // namespace

unsigned char* generateWithTemplate(const std::string& templateJson, const std::string& dataJson,
                                    int paperWidth, unsigned char* imageData, int imageLen, int threshold,
                                    int& outLen) {
    const JsonDocument dataDoc(dataJson);
    const JsonValue& data = dataDoc.get();
    // A null return leaves outLen as the caller had it.
    if (!data.IsObject()) return nullptr;

    OutputBuffer out;
    if (!out.ok()) return nullptr;
    const int lineWidth = lineWidthForPaper(paperWidth);
    if (!out.appendCommand(EscPos::initPrinter)) return nullptr;

    const JsonDocument tmplDoc(templateJson);
    const JsonValue& tmpl = tmplDoc.get();
    // A template that is not an array prints no items, but the image and the cut still follow.
    if (tmpl.IsArray()) {
        const LineCommands& commands = lineCommands();
        std::string itemText;  // reused from item to item, and so is its capacity
        ItemSteps steps;
        steps.rows = escPosSteps(lineWidth, commands);
        steps.newline = appendFeed;
        steps.symbol = [&](ItemType type, const JsonValue& item) {
            return renderSymbolItem(out, type, item, data);
        };
        steps.begin = [&]() -> std::string& {
            itemText.clear();
            return itemText;
        };
        // A dropped item counts as success, so false here means only that the append failed.
        steps.end = [&](bool kept) { return !kept || out.append(itemText); };
        if (!renderItems(tmpl, data, steps)) return nullptr;
    }

    if (imageData != nullptr && imageLen > 0 && !renderClosingImage(out, imageData, imageLen, threshold)) {
        return nullptr;
    }
    if (!out.appendCommand(EscPos::feedPaperCutPartial)) return nullptr;
    // The size is read while out still holds the bytes.
    outLen = out.size();
    return out.release();
}
