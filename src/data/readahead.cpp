#include "readahead.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The b-tree page kinds of the file format (the first byte of a page's header).
constexpr unsigned char kInteriorIndex = 2;
constexpr unsigned char kInteriorTable = 5;
constexpr unsigned char kLeafIndex = 10;
constexpr unsigned char kLeafTable = 13;
constexpr int kFileHeader = 100;       // before page 1's own header
constexpr int kInteriorHeader = 12;
constexpr int kMaxDepth = 20;          // deeper than any tree the engine builds

quint32 bigEndian(const unsigned char* bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

struct FileShape {
    qint64 pageSize = 0;
    qint64 pages = 0;
};

std::optional<FileShape> shapeOf(int fd)
{
    unsigned char header[kFileHeader];
    struct stat info {};
    if (::pread(fd, header, sizeof header, 0) != qsizetype(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0 ||
        ::fstat(fd, &info) != 0)
        return std::nullopt;
    qint64 pageSize = bigEndian(header + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    return FileShape{pageSize, qint64(info.st_size) / pageSize};
}

// Asks the system to read these pages in the background in this order, runs of
// neighbours at once.
void askFor(int fd, const std::vector<qint64>& pages, qint64 pageSize)
{
    for (size_t i = 0; i < pages.size();) {
        size_t end = i + 1;
        while (end < pages.size() && pages[end] == pages[end - 1] + 1)
            ++end;
        ::posix_fadvise(fd, (pages[i] - 1) * pageSize, qint64(end - i) * pageSize, POSIX_FADV_WILLNEED);
        i = end;
    }
}

// True when nine in ten of the file's pages are in the page cache already.
bool mostlyCached(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0)
        return false;
    const size_t size = size_t(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return false;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool known = ::mincore(map, size, resident.data()) == 0;
    ::munmap(map, size);
    const auto cached = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    return known && size_t(cached) * 10 >= resident.size() * 9;
}

// The file open for reading ahead; -1 when it cannot be opened or need not be read.
int openUncached(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && mostlyCached(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TreePages treePages(int fd, qint64 root, const std::atomic<bool>& stop)
{
    const std::optional<FileShape> shape = shapeOf(fd);
    if (!shape || root < 1 || root > shape->pages)
        return {};
    const auto valid = [&](qint64 page) { return page >= 1 && page <= shape->pages; };
    std::vector<unsigned char> buffer(size_t(shape->pageSize));
    const auto read = [&](qint64 page) {
        return ::pread(fd, buffer.data(), buffer.size(), (page - 1) * shape->pageSize) == qsizetype(buffer.size());
    };
    TreePages found;
    found.pageSize = shape->pageSize;
    std::vector<qint64> level{root};
    for (int depth = 0; depth < kMaxDepth && !level.empty() && !stop; ++depth) {
        // Every leaf lies at the same depth: the first page says what the whole level is.
        if (!read(level.front()))
            return found;
        const unsigned char kind = buffer[level.front() == 1 ? kFileHeader : 0];
        if (kind == kLeafIndex || kind == kLeafTable) {
            found.leaves = std::move(level);
            return found;
        }
        askFor(fd, level, shape->pageSize);
        std::vector<qint64> next;
        for (const qint64 page : level) {
            if (!read(page))
                return found;
            const int start = page == 1 ? kFileHeader : 0;
            const unsigned char* header = buffer.data() + start;
            const qint64 cells = bigEndian(header + 3, 2);
            if ((header[0] != kInteriorIndex && header[0] != kInteriorTable) ||
                start + kInteriorHeader + 2 * cells > shape->pageSize)
                return found;
            found.interior.push_back(page);
            // Each cell starts with its left child, in key order; the right-most child is
            // in the header.
            for (qint64 c = 0; c < cells; ++c) {
                const qint64 offset = bigEndian(header + kInteriorHeader + 2 * c, 2);
                if (offset + 4 > shape->pageSize)
                    return found;
                next.push_back(bigEndian(buffer.data() + offset, 4));
            }
            next.push_back(bigEndian(header + 8, 4));
            // A damaged file could point back up the tree.
            if (!std::all_of(next.end() - cells - 1, next.end(), valid) ||
                qint64(found.interior.size() + next.size()) > shape->pages)
                return found;
        }
        level = std::move(next);
    }
    return found;
}

std::vector<qint64> inWalkOrder(const std::vector<qint64>& leaves, const TreeWalk& walk)
{
    const size_t readers = size_t(std::max(1, walk.readers));
    const size_t part = (leaves.size() + readers - 1) / readers;
    std::vector<qint64> order;
    order.reserve(leaves.size());
    for (size_t i = 0; i < part; ++i) {
        for (size_t r = 0; r < readers; ++r) {
            const size_t at = r * part + (walk.backwards ? part - 1 - i : i);
            if (at < leaves.size())
                order.push_back(leaves[at]);
        }
    }
    return order;
}

void readTreesAhead(const QString& path, const TreeWalk& walk, const std::atomic<bool>& stop)
{
    const int fd = openUncached(path);
    if (fd < 0)
        return;
    for (const qint64 root : walk.roots) {
        const TreePages pages = treePages(fd, root, stop);
        if (!stop)
            askFor(fd, inWalkOrder(pages.leaves, walk), pages.pageSize);
    }
    ::close(fd);
}

void readFileAhead(const QString& path, const std::atomic<bool>& stop)
{
    const int fd = openUncached(path);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(1 << 20);
    while (!stop && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}
