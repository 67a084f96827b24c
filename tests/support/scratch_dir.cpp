/*
 * Implements scratch directories, plus helpers that read files and whole trees back as bytes. Each
 * directory's name combines a steady-clock reading with a counter shared across the process, so
 * two made at the same tick still differ. The destructor gives the owner back full permissions
 * before it removes the tree.
 */
#include "support/scratch_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

scratchDir::scratchDir() {
    // Atomic, so objects made on several threads at once never take the same value.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::ostringstream name;
    name << "fillwright-test-" << stamp << '-' << counter++;
    root = fs::temp_directory_path() / name.str();
    fs::create_directories(root);
}

scratchDir::~scratchDir() {
    std::error_code ignored;
    // Undo read-only bits that tests set, so that everything can go.
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because permissions would follow them to their targets, which may lie
        // outside root.
        if (!it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    // Every error is swallowed here, since a destructor must not throw; whatever cannot be removed
    // stays behind.
    fs::remove_all(root, ignored);
}

std::string scratchDir::at(const std::string& relative) const {
    // The generic form uses forward slashes on every platform.
    return (root / relative).generic_string();
}

void scratchDir::write(const std::string& relative, const std::string& content) const {
    const fs::path file = root / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string scratchDir::read(const std::string& relative) const {
    return readBytes(root / relative);
}

bool scratchDir::exists(const std::string& relative) const {
    std::error_code ignored;
    return fs::exists(root / relative, ignored);
}

void scratchDir::makeDirectory(const std::string& relative) const {
    fs::create_directories(root / relative);
}

// Read in one piece: tens of megabytes byte by byte take seconds.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the size; a failed open gives -1, which is clamped to 0, so
    // the result is empty.
    std::string content(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

std::vector<std::string> contentsOf(const fs::path& dir) {
    std::vector<std::string> found;
    if (!fs::exists(dir)) {
        return found;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // is_regular_file follows links, so links are excluded here; links and directories show
        // nothing after the colon.
        const bool file = entry.is_regular_file() && !entry.is_symlink();
        found.push_back(entry.path().lexically_relative(dir).generic_string() + ": " +
                        (file ? readBytes(entry.path()) : ""));
    }
    // Sorted because the order of directory iteration is unspecified.
    std::sort(found.begin(), found.end());
    return found;
}
