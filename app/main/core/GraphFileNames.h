// The names of graph data files, without widgets: the name a new graph's file gets from its
// caption, and which names read from a project file may be used as a path at all.
//
//     record.FileName = GraphFileNameFor(caption);          // "[calc] Graph 0.gdt"
//     if (!IsPlainGraphFileName(record.FileName)) ...refuse the record...
#pragma once

#include <QString>

#include <string>

namespace Main {

// The caption plus ".gdt", with every character that would not survive the project file's
// 8-bit code page, and every path separator, replaced by "_", and cut to fit the project
// file's field: the name written into the project file then reads back as the same name.
std::string GraphFileNameFor(const QString& caption);

// A name that stays inside the project directory: a plain file name ending in ".gdt", without
// "/" or "\", neither "." nor "..", not empty.
bool IsPlainGraphFileName(const std::string& name);

} // namespace Main
