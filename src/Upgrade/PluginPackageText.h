#pragma once
// Reading the scrambled package record: two unscrambling passes, then
// "key:value" pairs separated by ";".
#include "Upgrade/PluginPackageRecord.h"

#include <string>
#include <vector>

// 1 when both passes gave text (known keys or not); 0 for a null or empty text,
// a null record, or a pass that gives nothing. The record is zeroed first.
int parsePluginPackageText(const char* text, PluginPackageRecord* record);
// Appends every maximal run without the separator; empty runs are dropped.
void splitString(const char* text, char separator, std::vector<std::string>& parts);
// Each character widened in the current locale; empty for null or empty input,
// and for input that does not convert.
std::wstring widenString(const char* text);
