// A receipt template and its data (JSON texts) to the markup of a Wi-Fi
// printer service: dialect 0 YLY, 1 365, 2 FeiE.
#pragma once

#include <string>

// The markup in UTF-8; a FeiE barcode holds the printer's own command bytes,
// NUL included. Empty when the data is not a JSON object or the template not
// a JSON array. Any other dialect writes only the minus signs of separators.
std::string generateWifiCommandsWithTemplate(const std::string& templateJson, const std::string& dataJson,
                                             int paperWidth, int dialect);
