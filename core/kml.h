#pragma once
// The KML document of the station's vessel picture.

#include <string>

// Escapes the five XML special characters in one pass, which gives what replacing "&" first and
// then "<", ">", "'" and '"' gives: an ampersand of the input is escaped once and the ampersands
// of the entities put in are not touched again.
std::string xmlEscape(const std::string& text);
