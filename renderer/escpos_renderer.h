// A receipt template and its data (JSON texts) to ESC/POS bytes.
#pragma once

#include <string>

// The receipt as a C-heap block that the caller frees, its byte count in
// outLen; null when the data is not a JSON object or memory runs out. The
// image bytes, when given, are read during the call only.
unsigned char* generateWithTemplate(const std::string& templateJson, const std::string& dataJson,
                                    int paperWidth, unsigned char* imageData, int imageLen, int threshold,
                                    int& outLen);
