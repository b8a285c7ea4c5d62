// FBXResult: how a read of an FBX file ended, and the limits that bound what a file can make the
// reader do. The reader never prints, aborts or exits; every failure comes back as a value.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

enum class FBXStatus
{
    Ok,
    // The file could not be opened or read from disk.
    CannotOpen,
    // Not an FBX file, a damaged header, or a format or version this reader does not read
    // (binary and ASCII 6000 to 7700 are read; big-endian binaries are not).
    Refused,
    // The header was accepted but the content is broken, inconsistent or beyond a limit.
    CannotImport,
};

struct FBXResult
{
    FBXStatus status = FBXStatus::Ok;
    // A short English reason for logs and tests; empty on success.
    std::string reason;

    bool Ok() const { return status == FBXStatus::Ok; }
    // Nothing of the file was accepted: the import's "Unable to load" case. Any other failure is its
    // "Unable to import scene" case.
    bool IsLoadFailure() const { return status == FBXStatus::CannotOpen || status == FBXStatus::Refused; }

    static FBXResult Success() { return FBXResult(); }
    static FBXResult Failure(FBXStatus status, std::string reason)
    {
        FBXResult result;
        result.status = status;
        result.reason = std::move(reason);
        return result;
    }
};

// Everything a file controls is bounded by these. The defaults are far above what any real model
// needs (real files nest records 8 deep and node hierarchies a few dozen deep).
struct FBXLimits
{
    // Records inside records, in both encodings.
    std::size_t maxRecordDepth = 32;
    // Levels of the node hierarchy below the root. The import walks the tree recursively, so a
    // file must not be able to make that walk arbitrarily deep.
    std::size_t maxNodeDepth = 1000;
    // Bytes the reader may allocate for one file beyond the file itself: decoded records, values,
    // inflated arrays and the scene built from them.
    std::size_t maxMemory = std::size_t(1) << 30;
};
