// The dots of a QR code's PNG image, as EscPos::qrCode prints them.
#pragma once

#include "bitimage.h"

// Exactly the rows of EscPos::loadImageFromMemory(png, len, 150), read
// faster for the two-colour palette images that qrencode writes.
BitImage qrPngRows(unsigned char* png, int len);
