// ESC/POS bytes of whole printed lines: one styled line, a separator line,
// and a row of columns. Text comes in UTF-8 and leaves in GBK; the results
// hold NUL bytes and are handled by their length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "json_types.h"
#include "template_model.h"

// Columns of a printed line: 32 on 58 mm paper, 48 on any other.
inline int lineWidthForPaper(int paperWidth) { return paperWidth == 58 ? 32 : 48; }

std::string templateTextWithText(const std::string& text, const ElementStyle& style);
std::string templateSeparator(int lineWidth);
std::string templateMultiText(const JsonValue& data, const std::string& groupKey,
                              const std::vector<Element>& columns, int lineWidth);
// Size and emphasis commands, then the piece.
void templateMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                           const std::string& piece);

// The style commands that frame the lines, taken from the EscPos builders
// once, so that a receipt does not get a command buffer per piece.
struct LineCommands {
    LineCommands();
    std::string align[3];     // left, centre, right
    std::string fontSize[2];  // normal, large
    std::string largeH;
    std::string largeW;
    std::string bold[2];  // off, on
    std::string separatorStart;
    // Size and emphasis before a piece: [large][0 normal, 1 large-h, 2 large-w][bold].
    std::string pieceStart[2][3][2];
};

// The commands, built on first use and constant from then on.
const LineCommands& lineCommands();

// The same, appending to `out`; the row of columns takes the elements
// first[0] to first[count - 1].
void appendTextWithText(std::string& out, const std::string& text, const ElementStyle& style,
                        const LineCommands& commands);
void appendSeparator(std::string& out, int lineWidth, const LineCommands& commands);
void appendMultiText(std::string& out, const JsonValue& data, const std::string& groupKey,
                     const Element* first, size_t count, int lineWidth, const LineCommands& commands);
