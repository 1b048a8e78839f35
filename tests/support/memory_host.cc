/*
 * Turns DOS names into fixed-length keys and uses them to walk one tree of nodes per drive. The
 * set-up and inspection calls take paths from the root and go through node_at, while the file
 * calls start at the drive's current directory through current_node and entry. A file's bytes sit
 * in a FileData shared between its node or nodes and the MemoryFile objects open on it, so a
 * change made through one is seen through the others, and open files outlive the removal of their
 * name. Each MemoryFile also counts itself in its host's open_files_, so the host must outlive the
 * files it hands out.
 */
#include "support/memory_host.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "host/dos_names.h"
#include "host/listed_search.h"

namespace zop::fixtures {
namespace {

using host::DirEntry;
using host::DosStamp;
using host::FcbName;

constexpr int kDefaultDrive = 0;
// Drive numbers count from 1 for A:, so 3 is C:, the drive that the constructor adds and that
// number 0 is mapped to.
constexpr int kHostDrive = 3;
// Read-only and archive are left out, so those two bits do not keep an entry out of a search.
constexpr uint8_t kSearchBits =
    host::kAttrHidden | host::kAttrSystem | host::kAttrVolumeLabel | host::kAttrDirectory;
// 2024-01-02 03:04:06, until a test sets another time.
constexpr DosStamp kDefaultNow = {(3 << 11) | (4 << 5) | 3, (44 << 9) | (1 << 5) | 2};

// The key is the parsed name with its padding, so two spellings that parse to the same name reach
// the same entry. A name that does not parse gives nullopt, which the callers treat as a failed
// lookup.
std::optional<std::string> key_of(const std::string& dos_name) {
  const std::optional<FcbName> name = host::parse_dos_name(dos_name);
  if (!name) return std::nullopt;
  return std::string(name->begin(), name->end());
}

// Needs a key of at least kFcbLength characters, as key_of makes them, because the copy does not
// check the length.
FcbName fcb_of(const std::string& key) {
  FcbName name;
  std::copy_n(key.begin(), host::kFcbLength, name.begin());
  return name;
}

// For "\SUB\FILE.TXT" the scan starts at 1, finds the next "\" at 4, takes "SUB", and goes on at 5
// to take "FILE.TXT". An empty path or a lone "\" gives no parts, which callers read as the
// starting directory itself. A trailing "\" adds nothing, but a doubled one gives an empty part.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = path.empty() || path[0] != '\\' ? 0 : 1;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Relies on a node being either a directory or the holder of a file; the file pointer is followed
// without a check when the directory flag is off.
uint8_t attribute_of(const MemoryHost::Node& node) {
  return node.directory ? host::kAttrDirectory : node.file->attribute;
}

// A file's data stands for the file: a name reaches it as long as it holds
// that data.
host::FileIdentity identity_of(const MemoryHost::FileData& data) {
  // The first number is the same for every file, so the address alone tells files apart. Names
  // made by link() share the data and so compare equal. An identity means something only while its
  // data exists, since a later file may get the same address.
  return {1, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&data))};
}

// A directory keeps the default stamp, size and identity of DirEntry, because those values are
// held in FileData.
DirEntry entry_of(const std::string& key, const MemoryHost::Node& node) {
  DirEntry entry;
  std::copy(key.begin(), key.end(), entry.name);
  entry.attribute = attribute_of(node);
  if (node.file) {
    entry.stamp = node.file->stamp;
    entry.size = node.file->bytes.size();
    entry.identity = identity_of(*node.file);
  }
  return entry;
}

// DOS finds an entry whose hidden, system, label and directory bits are all
// in the search mask.
bool admitted(const MemoryHost::Node& node, uint8_t mask) {
  // What is left after the masking are the special bits the caller did not ask for. A hidden file
  // with mask 0 leaves the hidden bit and is refused; with the hidden bit in the mask nothing is
  // left and it is found. A plain or read-only file passes with mask 0.
  return (attribute_of(node) & kSearchBits & ~mask) == 0;
}

}  // namespace

// An open file on shared data. Once closed it refuses reads, writes and a second close, and it
// leaves the host's count exactly once, either in close or in the destructor.
class MemoryHost::MemoryFile : public host::File {
 public:
  // With `place`, the file is a replacement that `place` puts in its
  // directory at a successful close.
  MemoryFile(std::shared_ptr<FileData> data, bool writable, MemoryHost& owner,
             std::function<bool(std::shared_ptr<FileData>)> place = nullptr)
      : data_(std::move(data)), writable_(writable), owner_(owner), place_(std::move(place)) {
    ++owner_.open_files_;
  }
  ~MemoryFile() override {
    // Dropping a file without closing it corrects the count but applies no stamp and does not call
    // place_, so an abandoned replacement leaves the directory as it was.
    if (!closed_) --owner_.open_files_;
  }

  size_t read_at(uint64_t position, uint8_t* buffer, size_t count) override {
    const std::string& bytes = data_->bytes;
    // The position check must come before the subtraction below, which would wrap around for a
    // position past the end.
    if (closed_ || position >= bytes.size()) return 0;
    // With 10 bytes, a read of 5 at position 8 moves 2.
    const size_t moved = std::min<uint64_t>(count, bytes.size() - position);
    std::copy_n(bytes.begin() + position, moved, buffer);
    return moved;
  }
  size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) override {
    if (closed_ || !writable_) return 0;
    std::string& bytes = data_->bytes;
    // Writing past the end fills the gap with zero bytes: 2 bytes written at position 5 of a
    // 3-byte file give 7 bytes, with positions 3 and 4 zero.
    if (bytes.size() < position + count) bytes.resize(position + count);
    std::copy_n(buffer, count, bytes.begin() + position);
    // Makes close give the file the present time; the version count below is what lets
    // change_stamp show a change that leaves the size the same.
    written_ = true;
    ++data_->version;
    return count;
  }
  std::optional<uint64_t> size() override {
    if (closed_) return std::nullopt;
    return data_->bytes.size();
  }
  bool set_size(uint64_t size) override {
    if (closed_ || !writable_) return false;
    // Growing appends zero bytes and shrinking cuts the end off; both count as a write.
    data_->bytes.resize(size);
    written_ = true;
    ++data_->version;
    return true;
  }
  bool sync() override {
    if (closed_) return false;
    // This copy is what crash() brings back. A file opened for reading may sync too, as the data
    // is shared with any writer.
    data_->synced = data_->bytes;
    return true;
  }
  host::FileIdentity identity() override { return identity_of(*data_); }
  std::optional<host::ChangeStamp> change_stamp() override {
    if (closed_) return std::nullopt;
    // One counter serves for both times of the change stamp, so any write or resize moves them
    // both, however quickly it follows the last one.
    const auto version = static_cast<int64_t>(data_->version);
    return host::ChangeStamp{data_->bytes.size(), version, version};
  }
  // Only remembers the stamp; the file's data receives it in apply_stamp_now or close.
  void set_stamp(DosStamp stamp) override { stamp_ = stamp; }
  // Succeeds without doing anything when no stamp has been set.
  bool apply_stamp_now() override {
    if (closed_) return false;
    if (stamp_) data_->stamp = *stamp_;
    return true;
  }
  bool close() override {
    if (closed_) return false;
    // Placing comes first, so that a refusal leaves the file open and still counted, with its
    // stamp untouched. The stamp set below still reaches the placed entry, because that entry
    // holds the same data.
    if (place_ && !place_(data_)) return false;
    closed_ = true;
    --owner_.open_files_;
    // As on DOS, a file written to gets the present time unless a stamp was set.
    if (stamp_) {
      data_->stamp = *stamp_;
    } else if (written_) {
      data_->stamp = owner_.now_;
    }
    return true;
  }

 private:
  // Shared with the directory's node, so removing or replacing the entry does not take the bytes
  // away from an open file.
  std::shared_ptr<FileData> data_;
  bool writable_;
  MemoryHost& owner_;
  std::function<bool(std::shared_ptr<FileData>)> place_;
  // Empty until set_stamp is called; a value here takes precedence over the present time at close.
  std::optional<DosStamp> stamp_;
  bool written_ = false;
  bool closed_ = false;
};

MemoryHost::MemoryHost() : now_(kDefaultNow) { add_drive('C'); }

MemoryHost::~MemoryHost() = default;

// The letter must be upper case: 'C' - 'A' + 1 gives 3. Adding a drive that exists replaces its
// root with an empty one and goes back to that root.
void MemoryHost::add_drive(char letter) {
  Drive& drive = drives_[letter - 'A' + 1];
  drive.root = std::make_unique<Node>();
  drive.root->directory = true;
  drive.current.clear();
}

// Looks up with find rather than operator[], so asking for an unknown drive does not bring it into
// being.
MemoryHost::Drive* MemoryHost::drive_of(int drive) {
  if (drive == kDefaultDrive) drive = kHostDrive;
  const auto found = drives_.find(drive);
  return found == drives_.end() ? nullptr : &found->second;
}

const MemoryHost::Drive* MemoryHost::drive_of(int drive) const {
  return const_cast<MemoryHost*>(this)->drive_of(drive);
}

// With create_parents the last part is made as a directory too, not just those before it;
// add_directory depends on this, and add_file passes the parent path alone for the same reason. A
// path without parts gives the root.
MemoryHost::Node* MemoryHost::node_at(int drive, const std::string& path, bool create_parents) {
  Drive* d = drive_of(drive);
  if (d == nullptr) return nullptr;
  Node* node = d->root.get();
  for (const std::string& part : split_path(path)) {
    const std::optional<std::string> key = key_of(part);
    // Nothing can be looked up below a file, so the walk ends there. Directories already made for
    // earlier parts stay.
    if (!key || !node->directory) return nullptr;
    auto found = node->children.find(*key);
    if (found == node->children.end()) {
      if (!create_parents) return nullptr;
      auto made = std::make_unique<Node>();
      made->directory = true;
      found = node->children.emplace(*key, std::move(made)).first;
    }
    node = found->second.get();
  }
  return node;
}

const MemoryHost::Node* MemoryHost::find_node(int drive, const std::string& path) const {
  // The cast is for sharing the walk; with create_parents false it adds no nodes.
  return const_cast<MemoryHost*>(this)->node_at(drive, path, false);
}

void MemoryHost::add_directory(int drive, const std::string& path) { node_at(drive, path, true); }

void MemoryHost::add_file(int drive, const std::string& path, const std::string& contents,
                          uint8_t attribute, DosStamp stamp) {
  // "\SUB\FILE.TXT" splits at 4 into the parent "\SUB" and the name "FILE.TXT". "\FILE.TXT" splits
  // at 0, leaving an empty parent, which is the root.
  const size_t slash = path.rfind('\\');
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  Node* directory = node_at(drive, parent, true);
  const std::optional<std::string> key =
      key_of(slash == std::string::npos ? path : path.substr(slash + 1));
  if (directory == nullptr || !key) return;
  auto node = std::make_unique<Node>();
  // The contents go in twice, as the present bytes and as the flushed ones, so that a crash leaves
  // the file whole.
  node->file = std::make_shared<FileData>(FileData{contents, attribute, stamp, contents});
  // An entry of the same name is replaced by a new node; files already open on the old one keep
  // the old data.
  directory->children[*key] = std::move(node);
}

void MemoryHost::overwrite(int drive, const std::string& path, const std::string& contents) {
  Node* node = node_at(drive, path);
  if (node == nullptr || !node->file) return;
  // The flushed copy, the stamp and the attribute stay as they were, so a crash undoes this
  // change. A missing file or a directory is passed over silently.
  node->file->bytes = contents;
  ++node->file->version;
}

// Visits the trees with a list of pending nodes instead of recursion. Data under two names is
// restored twice, with the same result. A file that was created and never flushed comes back
// empty.
void MemoryHost::crash() {
  std::vector<Node*> pending;
  for (auto& [number, drive] : drives_) pending.push_back(drive.root.get());
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (node->file) node->file->bytes = node->file->synced;
    for (auto& [key, child] : node->children) pending.push_back(child.get());
  }
}

void MemoryHost::add_link(int drive, const std::string& path) {
  add_file(drive, path, "");
  // The mark belongs to the node, not to the file data, so it concerns this one name.
  if (Node* node = node_at(drive, path)) node->link = true;
}

void MemoryHost::add_passed_over(int drive, const std::string& directory,
                                 const std::string& host_name) {
  if (Node* node = node_at(drive, directory, true)) node->passed_over.push_back(host_name);
}

void MemoryHost::set_environment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

void MemoryHost::set_input(const std::string& bytes) {
  input_ = bytes;
  // Reading starts over with the new script; keys typed ahead are kept and still come first.
  input_at_ = 0;
}

bool MemoryHost::exists(int drive, const std::string& path) const {
  // True for directories as well as files.
  return find_node(drive, path) != nullptr;
}

std::optional<std::string> MemoryHost::contents(int drive, const std::string& path) const {
  const Node* node = find_node(drive, path);
  // A missing name and a directory both give nullopt, whereas an empty file gives an empty string.
  if (node == nullptr || !node->file) return std::nullopt;
  return node->file->bytes;
}

std::optional<uint8_t> MemoryHost::attribute(int drive, const std::string& path) const {
  const Node* node = find_node(drive, path);
  if (node == nullptr) return std::nullopt;
  return attribute_of(*node);
}

std::optional<DosStamp> MemoryHost::stamp(int drive, const std::string& path) const {
  const Node* node = find_node(drive, path);
  if (node == nullptr || !node->file) return std::nullopt;
  return node->file->stamp;
}

std::vector<std::string> MemoryHost::names(int drive, const std::string& directory) const {
  std::vector<std::string> out;
  const Node* node = find_node(drive, directory);
  if (node == nullptr) return out;
  // The map is sorted by key, which gives the find order without a separate sort.
  for (const auto& [key, child] : node->children) out.push_back(host::dos_name_text(fcb_of(key)));
  return out;
}

// Follows the stored names afresh on each call instead of keeping a node pointer, so a directory
// that has since been replaced or removed gives a present node or nullptr, not a stale pointer.
MemoryHost::Node* MemoryHost::current_node(int drive) {
  Drive* d = drive_of(drive);
  if (d == nullptr) return nullptr;
  Node* node = d->root.get();
  for (const std::string& key : d->current) {
    const auto found = node->children.find(key);
    if (found == node->children.end()) return nullptr;
    node = found->second.get();
  }
  return node;
}

// Takes a single name in the current directory, not a path, since the whole text is parsed as one
// name.
MemoryHost::Node* MemoryHost::entry(int drive, const std::string& dos_name) {
  Node* directory = current_node(drive);
  const std::optional<std::string> key = key_of(dos_name);
  if (directory == nullptr || !key) return nullptr;
  const auto found = directory->children.find(*key);
  return found == directory->children.end() ? nullptr : found->second.get();
}

bool MemoryHost::drive_exists(int drive) { return drive_of(drive) != nullptr; }

std::optional<std::string> MemoryHost::current_directory(int drive, size_t max_length) {
  const Drive* d = drive_of(drive);
  if (d == nullptr) return std::nullopt;
  std::string form = "\\";
  // The form ends in "\", which counts towards the limit: in SUB it is "\SUB\", 5 characters, and
  // a max_length of 4 gives nullopt. The root is "\" alone.
  for (const std::string& key : d->current) form += host::dos_name_text(fcb_of(key)) + "\\";
  if (form.size() > max_length) return std::nullopt;
  return form;
}

bool MemoryHost::change_directory(int drive, const std::string& dos_path) {
  Drive* d = drive_of(drive);
  if (d == nullptr) return false;
  std::string path = dos_path;
  if (path.size() >= 2 && path[1] == ':') {
    // Clearing bit 0x20 makes the letter upper case: 'c' becomes 'C' and then drive 3. Comparing
    // the drives rather than the numbers lets "C:" go with drive 0.
    if (drive_of((path[0] & ~0x20) - 'A' + 1) != d) return false;
    path.erase(0, 2);
  }
  // The steps are taken on a copy, so a path that fails halfway leaves the current directory
  // unchanged.
  std::vector<std::string> current = d->current;
  if (!path.empty() && path[0] == '\\') current.clear();
  for (const std::string& part : split_path(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // There is nothing above the root, so the whole change fails rather than staying there.
      if (current.empty()) return false;
      current.pop_back();
      continue;
    }
    Node* node = d->root.get();
    // Starts from the root for each part, because nodes do not know their parent and a ".." may
    // have shortened the list.
    for (const std::string& key : current) node = node->children.at(key).get();
    const std::optional<std::string> key = key_of(part);
    if (!key) return false;
    const auto found = node->children.find(*key);
    if (found == node->children.end() || !found->second->directory) return false;
    current.push_back(*key);
  }
  d->current = std::move(current);
  return true;
}

// Unlike change_directory, this can only go down: "." and ".." are refused, and so is a link. A
// leading "\" is dropped by split_path, so "\SUB" also means SUB below the current directory.
bool MemoryHost::change_directory_below(int drive, const std::string& dos_path) {
  Drive* d = drive_of(drive);
  Node* node = current_node(drive);
  if (d == nullptr || node == nullptr) return false;
  std::vector<std::string> current = d->current;
  for (const std::string& part : split_path(dos_path)) {
    const std::optional<std::string> key =
        part == "." || part == ".." ? std::nullopt : key_of(part);
    if (!key) return false;
    const auto found = node->children.find(*key);
    if (found == node->children.end() || !found->second->directory || found->second->link) {
      return false;
    }
    node = found->second.get();
    current.push_back(*key);
  }
  d->current = std::move(current);
  return true;
}

bool MemoryHost::make_directory(int drive, const std::string& dos_name) {
  Node* directory = current_node(drive);
  const std::optional<std::string> key = key_of(dos_name);
  // A file of that name stands in the way just as a directory does.
  if (directory == nullptr || !key || directory->children.count(*key) != 0) return false;
  auto node = std::make_unique<Node>();
  node->directory = true;
  directory->children.emplace(*key, std::move(node));
  return true;
}

std::unique_ptr<host::File> MemoryHost::open(int drive, const std::string& dos_name,
                                             host::OpenMode mode) {
  Node* node = entry(drive, dos_name);
  if (node == nullptr || !node->file) return nullptr;
  const bool writable = mode == host::OpenMode::kReadWrite;
  // The read-only bit matters for writing alone; such a file can still be opened for reading.
  if (writable && (node->file->attribute & host::kAttrReadOnly) != 0) return nullptr;
  return std::make_unique<MemoryFile>(node->file, writable, *this);
}

std::unique_ptr<host::File> MemoryHost::create(int drive, const std::string& dos_name,
                                               host::CreateMode mode, uint8_t attribute) {
  Node* directory = current_node(drive);
  const std::optional<std::string> key = key_of(dos_name);
  if (directory == nullptr || !key) return nullptr;
  // Branches off before the existing entry is looked at, because a replacement must leave it
  // intact until the close.
  if (mode == host::CreateMode::kReplacement)
    return create_replacement(*directory, *key, attribute);
  const auto found = directory->children.find(*key);
  if (found != directory->children.end()) {
    Node& node = *found->second;
    // An exclusive create refuses any existing entry, and the other modes refuse directories and
    // read-only files. The work-file and run-file modes refuse links as well, which the remaining
    // modes write through.
    if (mode == host::CreateMode::kExclusive || !node.file ||
        (node.file->attribute & host::kAttrReadOnly) != 0 ||
        ((mode == host::CreateMode::kWorkFile || mode == host::CreateMode::kRunFile ||
          mode == host::CreateMode::kRunFileInMemory) &&
         node.link)) {
      return nullptr;
    }
    // Empties the shared data in place, so other names and open files see it empty too. The
    // flushed copy is left alone, so a crash before the next sync brings the old bytes back. The
    // old attribute stays and the argument is not used.
    node.file->bytes.clear();
    node.file->stamp = now_;
    return std::make_unique<MemoryFile>(node.file, true, *this);
  }
  auto node = std::make_unique<Node>();
  // Bits outside these three, such as directory or volume label, are dropped from the request, and
  // archive is added. A request for 0 gives a plain archive file.
  const uint8_t kept = host::kAttrReadOnly | host::kAttrHidden | host::kAttrSystem;
  node->file = std::make_shared<FileData>(
      FileData{"", static_cast<uint8_t>((attribute & kept) | host::kAttrArchive), now_, ""});
  // Has to be made before the node is moved into the directory, as the node pointer is empty
  // afterwards. The file is writable even if it was created read-only.
  auto file = std::make_unique<MemoryFile>(node->file, true, *this);
  directory->children.emplace(*key, std::move(node));
  return file;
}

std::unique_ptr<host::File> MemoryHost::create_replacement(Node& directory, const std::string& key,
                                                           uint8_t attribute) {
  // A read-only file is refused, as writing it in place would be.
  const auto existing = directory.children.find(key);
  if (existing != directory.children.end() &&
      (existing->second->directory ||
       (existing->second->file && !existing->second->link &&
        (existing->second->file->attribute & host::kAttrReadOnly) != 0))) {
    return nullptr;
  }
  // The read-only bit is not carried over to a replacement.
  const uint8_t kept = host::kAttrHidden | host::kAttrSystem;
  auto data = std::make_shared<FileData>(
      FileData{"", static_cast<uint8_t>((attribute & kept) | host::kAttrArchive), now_, ""});
  // The close uses this plain pointer, so the directory's node must still exist by then. The key
  // is copied into the function, since the caller's string will be gone.
  Node* place = &directory;
  auto put_in_place = [place, key](std::shared_ptr<FileData> placed) {
    // A name that is not there yet gets an empty slot, so an empty pointer below means a new
    // entry.
    std::unique_ptr<Node>& slot = place->children[key];
    // Checked again at the close, because a directory of this name may have been made since the
    // replacement was created.
    if (slot && slot->directory) return false;
    // Over an existing file, its data was flushed before the rename.
    if (slot) placed->synced = placed->bytes;
    // A new node, rather than new bytes in the old one, drops a link mark and leaves the old data
    // to its other names and open files.
    slot = std::make_unique<Node>();
    slot->file = std::move(placed);
    return true;
  };
  return std::make_unique<MemoryFile>(data, true, *this, put_in_place);
}

bool MemoryHost::remove(int drive, const std::string& dos_name) {
  Node* directory = current_node(drive);
  const std::optional<std::string> key = key_of(dos_name);
  if (directory == nullptr || !key) return false;
  const auto found = directory->children.find(*key);
  if (found == directory->children.end() || !found->second->file ||
      (found->second->file->attribute & host::kAttrReadOnly) != 0) {
    return false;
  }
  // Drops this name's share of the data; it lives on while another name or an open file holds it.
  // Links go this way too, since they have a file.
  directory->children.erase(found);
  return true;
}

bool MemoryHost::rename(int drive, const std::string& from, const std::string& to) {
  Node* directory = current_node(drive);
  const std::optional<std::string> from_key = key_of(from);
  const std::optional<std::string> to_key = key_of(to);
  if (directory == nullptr || !from_key || !to_key) return false;
  const auto found = directory->children.find(*from_key);
  // The target is checked while the source is still in place, so renaming an entry to its own key
  // fails.
  if (found == directory->children.end() || directory->children.count(*to_key) != 0) {
    return false;
  }
  // Moving the whole node keeps a directory's contents, the link mark and the file data, so files
  // open on it are not disturbed.
  std::unique_ptr<Node> node = std::move(found->second);
  directory->children.erase(found);
  directory->children.emplace(*to_key, std::move(node));
  return true;
}

bool MemoryHost::link(int drive, const std::string& from, const std::string& to) {
  Node* directory = current_node(drive);
  const std::optional<std::string> from_key = key_of(from);
  const std::optional<std::string> to_key = key_of(to);
  if (directory == nullptr || !from_key || !to_key) return false;
  const auto found = directory->children.find(*from_key);
  if (found == directory->children.end() || !found->second->file || found->second->link ||
      directory->children.count(*to_key) != 0) {
    return false;
  }
  auto node = std::make_unique<Node>();
  // The new node shares the data but not the link mark: a write through either name shows in both,
  // and removing one leaves the other.
  node->file = found->second->file;
  directory->children.emplace(*to_key, std::move(node));
  return true;
}

std::optional<DirEntry> MemoryHost::find(int drive, const std::string& dos_name,
                                         uint8_t attribute_mask) {
  const Node* node = entry(drive, dos_name);
  if (node == nullptr || !admitted(*node, attribute_mask)) return std::nullopt;
  // Parsing again cannot fail here, because entry() has already found a node by this name.
  return entry_of(*key_of(dos_name), *node);
}

std::unique_ptr<host::Search> MemoryHost::find_first(int drive, const char pattern[11],
                                                     uint8_t attribute_mask) {
  const Node* directory = current_node(drive);
  if (directory == nullptr) return nullptr;
  // The matches are copied out before the search is returned, so creating, deleting or renaming
  // files during it does not change what it delivers. No match still gives a search; nullptr means
  // the directory is missing.
  std::vector<DirEntry> entries;
  for (const auto& [key, node] : directory->children) {
    if (host::matches_pattern(pattern, fcb_of(key)) && admitted(*node, attribute_mask)) {
      entries.push_back(entry_of(key, *node));
    }
  }
  std::vector<host::PassedOver> passed_over;
  // These names have no attribute to test, so the pattern alone decides, applied to their
  // approximate DOS form.
  for (const std::string& name : directory->passed_over) {
    if (host::matches_pattern(pattern, host::approximate_dos_form(name))) {
      passed_over.push_back({.host_name = name});
    }
  }
  return std::make_unique<host::ListedSearch>(std::move(entries), std::move(passed_over));
}

bool MemoryHost::is_link(int drive, const std::string& dos_name) {
  Drive* d = drive_of(drive);
  if (d == nullptr) return false;
  std::string path;
  for (const std::string& key : d->current) path += "\\" + host::dos_name_text(fcb_of(key));
  // Tests each step of the way: with SUB current, "A\B" checks \SUB\A and then \SUB\A\B, so a link
  // in the middle counts. The current directory's own parts are not tested.
  for (const std::string& part : split_path(dos_name)) {
    path += "\\" + part;
    const Node* node = find_node(drive, path);
    if (node == nullptr) return false;
    if (node->link) return true;
  }
  return false;
}

bool MemoryHost::remove_link(int drive, const std::string& dos_name) {
  Node* directory = current_node(drive);
  const std::optional<std::string> key = key_of(dos_name);
  if (directory == nullptr || !key) return false;
  const auto found = directory->children.find(*key);
  // The link mark is the one condition: ordinary files and directories are refused, and the
  // read-only bit is not considered.
  if (found == directory->children.end() || !found->second->link) return false;
  directory->children.erase(found);
  return true;
}

host::Host::LockResult MemoryHost::lock(int drive, const std::string& dos_name, host::LockMode,
                                        bool create) {
  // One process: every lock is granted.
  struct Granted : host::FileLock {};
  LockResult result;
  if (entry(drive, dos_name) == nullptr) {
    if (!create) return result;
    // The file returned by create is dropped at the end of this statement, so the lock file exists
    // but does not count as open. The member needs "this->" because the parameter hides its name.
    result.created = this->create(drive, dos_name, host::CreateMode::kExclusive, 0) != nullptr;
    if (!result.created) return result;
  }
  result.lock = std::make_unique<Granted>();
  return result;
}

void MemoryHost::write_text(const char* data, size_t count) { output_.append(data, count); }

void MemoryHost::write_raw(const uint8_t* data, size_t count) {
  // Goes to the same buffer as write_text, so the two kinds of output stay in the order they were
  // written.
  output_.append(reinterpret_cast<const char*>(data), count);
}

std::optional<char> MemoryHost::next_input() {
  // A pending break comes before any input and uses none up, so reading goes on from the same byte
  // once it is cleared.
  if (break_pending()) return std::nullopt;
  if (!typeahead_.empty()) {
    const char c = typeahead_.front();
    typeahead_.erase(0, 1);
    return c;
  }
  if (input_at_ < input_.size()) return input_[input_at_++];
  // The break is raised by the read after the last byte, not by the read that delivers it.
  if (break_at_end_) break_ = true;
  return std::nullopt;
}

// Gives nullopt only if not even one byte can be read; an empty line gives an empty string. "AB"
// with CR LF gives "AB", and a last line without LF is returned as it stands.
std::optional<std::string> MemoryHost::read_line() {
  std::optional<char> c = next_input();
  if (!c) return std::nullopt;
  std::string line;
  while (c && *c != '\n') {
    line += *c;
    c = next_input();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<char> MemoryHost::read_key(bool echo) {
  const std::optional<char> key = next_input();
  // The echo goes to the captured output as the key's own byte; at the end of the input nothing is
  // echoed.
  if (key && echo) output_ += *key;
  return key;
}

void MemoryHost::discard_typeahead() {
  // Leaves the input script alone in either case, so answers scripted with set_input survive.
  if (terminal_) typeahead_.clear();
}

std::optional<std::string> MemoryHost::environment(const std::string& name) {
  const auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zop::fixtures
