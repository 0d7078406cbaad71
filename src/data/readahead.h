#pragma once

#include <QString>
#include <atomic>
#include <vector>

// Has the system read an SQLite file's pages from disk beside a read that will want them,
// so that the read finds them in the page cache instead of waiting for each in turn. Hints
// only: nothing comes into the program, a failure changes nothing. Both are skipped when
// nine in ten of the file's pages are cached already.

// The whole file, streamed through once in order: for a read that visits most of it.
void readFileAhead(const QString& path, const std::atomic<bool>& stop);

// Only the pages of the b-trees (tables or indexes) with these root pages: for a read that
// walks nothing else, whose pages lie scattered among the rest of the file.
void readTreesAhead(const QString& path, const std::vector<qint64>& roots, const std::atomic<bool>& stop);

// The pages of the b-tree with root page root of the SQLite file open as fd: its interior
// pages, read level by level (each level asked for as a whole first), then its leaves, only
// the first of which is read. Stops at the first page that is not a b-tree page as the file
// format lays it out (a damaged file, a wrong root): what was found up to there.
std::vector<qint64> treePages(int fd, qint64 root, const std::atomic<bool>& stop);
