// Writes a window picture as a PNG file, with no library beyond the standard one.
#pragma once

#include <string>

#include "GameWindow.h"

bool SavePng(const Shot& s, const std::string& path);
