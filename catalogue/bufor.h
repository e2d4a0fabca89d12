// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffers that large reads and writes of a catalogue go through. They start on a 4 KiB
// boundary: the kernel's copy between the page cache and user memory runs several times
// slower when the buffer's address minus the file offset is a little past a multiple of
// 4096 (1 to 31 bytes on the x86-64 machines measured), and where the allocator puts a
// 1 MiB block is otherwise a matter of luck (glibc's mmap'ed blocks start 16 bytes past a
// page). With an aligned buffer, a block read at a page-aligned offset, or read into the
// buffer at the offset's place within its page, stays off that slow path.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace katalog {

inline constexpr std::size_t kWyrownanieBufora = 4096;
inline constexpr std::size_t kRozmiarBufora = std::size_t(1) << 20;

// One block of kRozmiarBufora set aside from the catalogue's opening on (ZarezerwujBufor), so
// that a rewrite or a search under a tight memory limit (ulimit -v) does not fail on its
// buffer half-way: PrzydzielBufor hands the block out, and its release puts it back.
inline unsigned char *&ZapasBufora()
{
    static unsigned char *zapas = nullptr;
    return zapas;
}

struct ZwolnijBufor {
    std::size_t rozmiar = kRozmiarBufora;
    void operator()(unsigned char *p) const
    {
        if (rozmiar == kRozmiarBufora && !ZapasBufora()) {
            ZapasBufora() = p;
            return;
        }
        ::operator delete[](p, std::align_val_t{kWyrownanieBufora});
    }
};
using BuforWyrownany = std::unique_ptr<unsigned char[], ZwolnijBufor>;

// `rozmiar` bytes, uninitialised, starting on a kWyrownanieBufora boundary. Throws
// std::bad_alloc when the memory is not there and no block was set aside.
inline BuforWyrownany PrzydzielBufor(std::size_t rozmiar = kRozmiarBufora)
{
    if (rozmiar == kRozmiarBufora && ZapasBufora())
        return BuforWyrownany(std::exchange(ZapasBufora(), nullptr), ZwolnijBufor{rozmiar});
    return BuforWyrownany(static_cast<unsigned char *>(::operator new[](rozmiar, std::align_val_t{kWyrownanieBufora})),
                          ZwolnijBufor{rozmiar});
}

// Sets the block aside, unless it already is; false when the memory is not there.
inline bool ZarezerwujBufor()
{
    try {
        PrzydzielBufor(); // released at once, into the reserve
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace katalog
