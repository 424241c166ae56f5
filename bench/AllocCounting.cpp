// The counting allocator. This program defines operator new/delete and
// malloc/calloc/realloc/free itself and exports them (-rdynamic), so every
// module of the process, the dlopen'ed plugin and libstdc++ on its behalf
// included, allocates through them; they count when the calling thread's gate
// is open and hand the work to glibc's allocator.
//
// In tracing mode each counted allocation is followed back up the stack past
// this program, libstdc++ and libc to the module that asked for it: the
// plugin's own code, or anything else (the OpenGL driver, mostly). The
// plugin's call sites are kept for the report.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/Counting.h"
#include "bench/CountingInternal.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace vyrbench {

namespace {

// Touched only by the thread whose gate is open.
AllocTally g_tally;
thread_local bool t_tracing = false;

std::string g_marker = "Vyr_Brush";

// Call sites: the plugin file and the plugin frames' offsets in it.
struct SiteKey {
    std::string file;
    std::vector<uintptr_t> offsets;
    bool operator<(const SiteKey& o) const { return file != o.file ? file < o.file : offsets < o.offsets; }
};
std::map<SiteKey, uint64_t>* g_sites = nullptr;

bool IsPassThrough(const char* file) {
    // Modules that allocate for somebody else: this program (the allocator
    // itself), the C++ and C runtimes.
    static const char* const kRuntimes[] = {"libstdc++.so", "libc.so", "libgcc_s.so", "libm.so"};
    for (const char* r : kRuntimes)
        if (std::strstr(file, r)) return true;
    static const char* self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&IsPassThrough), &info);
        return info.dli_fname ? info.dli_fname : "";
    }();
    return std::strcmp(file, self) == 0;
}

void Trace() {
    void* frames[24];
    const int n = backtrace(frames, 24);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        if (IsPassThrough(info.dli_fname)) continue;
        if (!std::strstr(info.dli_fname, g_marker.c_str())) {
            ++g_tally.driverAllocs;
            return;
        }
        ++g_tally.pluginAllocs;
        SiteKey key;
        key.file = info.dli_fname;
        for (int k = i; k < n && key.offsets.size() < 5; ++k) {
            Dl_info fi{};
            if (!dladdr(frames[k], &fi) || !fi.dli_fname || std::strcmp(fi.dli_fname, info.dli_fname) != 0) break;
            // A return address points just after the call.
            key.offsets.push_back(uintptr_t(frames[k]) - uintptr_t(fi.dli_fbase) - 1);
        }
        if (!g_sites) g_sites = new std::map<SiteKey, uint64_t>();
        ++(*g_sites)[key];
        return;
    }
}

inline void Note(bool cxx) {
    if (!t_gate || t_tracing) return;
    if (cxx)
        ++g_tally.cxxNew;
    else
        ++g_tally.mallocs;
    if (t_gate == kGateTrace) {
        t_tracing = true;
        Trace();
        t_tracing = false;
    }
}

inline void NoteDelete(void* p) {
    if (p && t_gate && !t_tracing) ++g_tally.cxxDelete;
}

void* NewOrThrow(size_t n) {
    void* p = __libc_malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AlignedOrThrow(size_t n, std::align_val_t a) {
    void* p = __libc_memalign(size_t(a), n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// ---------------------------------------------------------------------------
// Names for plugin offsets, from the file's own symbol table (the plugin hides
// its symbols from the dynamic table, but a build that is not stripped keeps
// them in .symtab).

struct Symbol {
    uintptr_t start, size;
    std::string name;
};

std::vector<Symbol> ReadFunctionSymbols(const std::string& file) {
    std::vector<Symbol> out;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(data.data());
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return out;
    if (eh->e_shoff + size_t(eh->e_shnum) * sizeof(Elf64_Shdr) > data.size()) return out;
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(data.data() + eh->e_shoff);
    for (int pass = 0; pass < 2 && out.empty(); ++pass) {
        const uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
        for (int s = 0; s < eh->e_shnum; ++s) {
            if (sh[s].sh_type != wanted || sh[s].sh_link >= eh->e_shnum) continue;
            const Elf64_Shdr& strs = sh[sh[s].sh_link];
            if (sh[s].sh_offset + sh[s].sh_size > data.size() || strs.sh_offset + strs.sh_size > data.size()) continue;
            const auto* syms = reinterpret_cast<const Elf64_Sym*>(data.data() + sh[s].sh_offset);
            const size_t count = sh[s].sh_size / sizeof(Elf64_Sym);
            for (size_t k = 0; k < count; ++k) {
                if (ELF64_ST_TYPE(syms[k].st_info) != STT_FUNC || syms[k].st_value == 0) continue;
                if (syms[k].st_name >= strs.sh_size) continue;
                out.push_back({uintptr_t(syms[k].st_value), uintptr_t(syms[k].st_size),
                               std::string(data.data() + strs.sh_offset + syms[k].st_name)});
            }
        }
    }
    return out;
}

std::string Demangled(const std::string& name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    // Parameter lists make the report unreadable; the function name is enough.
    const size_t paren = out.find('(');
    if (paren != std::string::npos && paren > 0) out.resize(paren);
    return out;
}

std::string NameAt(const std::vector<Symbol>& symbols, uintptr_t offset) {
    for (const Symbol& s : symbols)
        if (offset >= s.start && offset < s.start + std::max<uintptr_t>(s.size, 1)) return Demangled(s.name);
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%zx", size_t(offset));
    return buf;
}

}  // namespace

AllocTally AllocCounts() { return g_tally; }

AllocTally operator-(const AllocTally& a, const AllocTally& b) {
    AllocTally d;
    d.cxxNew = a.cxxNew - b.cxxNew;
    d.cxxDelete = a.cxxDelete - b.cxxDelete;
    d.mallocs = a.mallocs - b.mallocs;
    d.pluginAllocs = a.pluginAllocs - b.pluginAllocs;
    d.driverAllocs = a.driverAllocs - b.driverAllocs;
    return d;
}

std::vector<AllocSite> PluginAllocSites() {
    std::vector<AllocSite> out;
    if (!g_sites) return out;
    std::map<std::string, std::vector<Symbol>> symbols;
    std::map<std::string, uint64_t> merged;  // copies of the plugin give the same names
    for (const auto& [key, count] : *g_sites) {
        auto it = symbols.find(key.file);
        if (it == symbols.end()) it = symbols.emplace(key.file, ReadFunctionSymbols(key.file)).first;
        std::string where;
        for (uintptr_t off : key.offsets) where += (where.empty() ? "" : " <- ") + NameAt(it->second, off);
        merged[where] += count;
    }
    for (const auto& [where, count] : merged) out.push_back({where, count});
    std::sort(out.begin(), out.end(), [](const AllocSite& a, const AllocSite& b) { return a.count > b.count; });
    return out;
}

void SetPluginFileMarker(const std::string& marker) { g_marker = marker; }

void PrimeTracing() {
    void* frames[4];
    backtrace(frames, 4);
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&PrimeTracing), &info);
    IsPassThrough("");
}

}  // namespace vyrbench

// ---------------------------------------------------------------------------
// The replacements.

void* operator new(size_t n) {
    vyrbench::Note(true);
    return vyrbench::NewOrThrow(n);
}
void* operator new[](size_t n) {
    vyrbench::Note(true);
    return vyrbench::NewOrThrow(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    vyrbench::Note(true);
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    vyrbench::Note(true);
    return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
    vyrbench::Note(true);
    return vyrbench::AlignedOrThrow(n, a);
}
void* operator new[](size_t n, std::align_val_t a) {
    vyrbench::Note(true);
    return vyrbench::AlignedOrThrow(n, a);
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    vyrbench::Note(true);
    return __libc_memalign(size_t(a), n ? n : 1);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    vyrbench::Note(true);
    return __libc_memalign(size_t(a), n ? n : 1);
}

void operator delete(void* p) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    vyrbench::NoteDelete(p);
    __libc_free(p);
}

extern "C" {
void* malloc(size_t n) noexcept {
    vyrbench::Note(false);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size) noexcept {
    vyrbench::Note(false);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n) noexcept {
    vyrbench::Note(false);
    return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
}
