/*
 * Describes the settings record to the host dialog manager as a tree of record types, so dialog
 * items can bind to its fields. It walks the settings file's layout and turns each element's
 * fields into members whose offsets are measured from gSettings' first byte, adding a few members
 * the file does not carry. A reverse pass over document order links each element to its parent and
 * widens each parent's byte range over its children, whose records then become Complex members.
 * Types are defined deepest first, with offsets rebased to each record's first byte, and the outer
 * type comes last.
 */
#include "app/ground/mainSettingsDialog.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "host/hostDialog.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

using Address = const unsigned char*;

// One element of the settings file, keyed by its path in the nodes map. Because begin starts at
// SIZE_MAX and end at 0, the first member added sets both; a node whose begin is still SIZE_MAX
// after the extent pass holds no bytes and gets no type.
struct Node {
    std::vector<HostDialogMember> members;  // offsets still absolute (from the record's start)
    std::vector<std::string> children;
    size_t begin = SIZE_MAX;                // first and one-past-last byte of the subtree
    size_t end = 0;
};

HostDialogValueType dialogType(MainSettingsKind kind) {
    switch (kind) {
        case MainSettingsKind::Text:
        case MainSettingsKind::WideText: return HostDialogValueType::Text;
        case MainSettingsKind::Int: return HostDialogValueType::Int32;
        case MainSettingsKind::Unsigned: return HostDialogValueType::UInt32;
        case MainSettingsKind::Double: return HostDialogValueType::Double;
        case MainSettingsKind::Bool: return HostDialogValueType::Byte;
        case MainSettingsKind::Time: return HostDialogValueType::Int64;
        case MainSettingsKind::Colours: return HostDialogValueType::UInt32;
    }
    return HostDialogValueType::Int32;
}

// Bytes one value takes: fixed for numbers, and the member's own size for text buffers and nested
// records, so those members must be given a size or they span nothing.
size_t valueSize(const HostDialogMember& m) {
    switch (m.type) {
        case HostDialogValueType::Int32:
        case HostDialogValueType::UInt32: return 4;
        case HostDialogValueType::Int64:
        case HostDialogValueType::Double: return 8;
        case HostDialogValueType::Byte: return 1;
        case HostDialogValueType::Text:
        case HostDialogValueType::Complex: return m.size;
    }
    return 0;
}

std::string typeNameOf(const std::string& path) {
    std::string name = std::string(MAINSETTINGS_DIALOG_TYPE) + "_" + path;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Takes the segment after the last '/' (the whole path when there is none) and passes its first
// character through hostText_lower, so "Draft/Dropdown" gives the dropdown member used in the
// header's access strings.
std::string memberNameOf(const std::string& path) {
    std::string seg = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (!seg.empty()) seg[0] = hostText_lower(seg[0]);
    return seg;
}

// A member at offset 100 holding 8 Int32 values makes begin at most 100 and end at least 100 + 4 *
// 8 = 132.
void addMember(Node& node, HostDialogMember m) {
    node.begin = std::min(node.begin, m.offset);
    node.end = std::max(node.end, m.offset + valueSize(m) * m.count);
    node.members.push_back(std::move(m));
}

HostDialogMember member(const std::string& name, HostDialogValueType type, size_t offset,
                        size_t size = 0, size_t count = 1, const std::string& typeName = "") {
    HostDialogMember m;
    m.name = name;
    m.type = type;
    m.offset = offset;
    m.size = size;
    m.count = count;
    m.typeName = typeName;
    return m;
}

// Defines the type of a node and, first, of the nodes below it.  Offsets become relative to the
// node's first byte, which is where its record starts: every record begins with its first
// attribute or with the record of its first child element.
int defineNode(std::map<std::string, Node>& nodes, const std::string& path) {
    Node& node = nodes[path];
    // Children are defined before this type, so every Complex member of this node names a type
    // that already exists; any refusal stops the whole description.
    for (const std::string& child : node.children)
        if (defineNode(nodes, child) != HOST_SUCCESS) return HOST_ERROR;
    std::vector<HostDialogMember> members = node.members;
    // A node spanning bytes 200 to 260 gets a 60-byte type, and its member at absolute offset 208
    // sits at 8; the rebasing is done on a copy, so the map keeps absolute offsets.
    for (HostDialogMember& m : members) m.offset -= node.begin;
    return hostDialog_defineType(typeNameOf(path), node.end - node.begin, members);
}

}  // namespace

int mainSettingsDialog_describeType() {
    DICTIONARY_SETTINGS& s = gSettings;
    Address base = reinterpret_cast<Address>(&s);
    auto offsetOf = [&](const void* p) { return static_cast<size_t>(static_cast<Address>(p) - base); };

    std::map<std::string, Node> nodes;
    std::vector<std::string> order;  // document order of the elements that hold fields
    for (const MAINSETTINGS_ELEMENT& e : mainSettingsFile_layout(&s)) {
        Node& node = nodes[e.path];
        order.push_back(e.path);
        // PasswordHash lives on the settings record itself, outside the login record, so it is
        // left out here and described as a top-level member; Password has no layout entry and is
        // added by hand.
        if (e.path == "Login") {
            for (const MAINSETTINGS_FIELD& f : e.fields)
                if (f.attribute != "PasswordHash")
                    addMember(node, member(f.attribute, dialogType(f.kind), offsetOf(f.address), f.size));
            addMember(node, member("Password", HostDialogValueType::Text, offsetOf(s.login.Password),
                                   sizeof s.login.Password));
        } else if (e.path == "Draft/Dropdown") {
            auto& d = s.draft.dropdown;
            // The file stores each menu value and each remembered choice as its own attribute; the
            // dialog gets two arrays instead, 8 menu values here and 8 * 32 = 256 choices in a
            // LastChoices child, where flat index n*32+m is choice m of menu n.
            addMember(node, member("iOptionsA", HostDialogValueType::Int32, offsetOf(d.iOptionsA), 0, 8));
            Node& choices = nodes[e.path + "/LastChoices"];
            addMember(choices, member("iOptionsA", HostDialogValueType::Int32,
                                      offsetOf(d.lastChoices.iOptionsA), 0, 8 * 32));
            // LastChoices is not in order, so the extent pass never reaches it; it is linked to
            // its parent here, and its extent already comes from addMember.
            node.children.push_back(e.path + "/LastChoices");
        } else if (e.path == "Palette") {
            addMember(node, member("Colours", HostDialogValueType::UInt32, offsetOf(s.palette.Colours), 0,
                                   MAINSETTINGS_PALETTE_SIZE));
        } else {
            for (const MAINSETTINGS_FIELD& f : e.fields)
                addMember(node, member(f.attribute, dialogType(f.kind), offsetOf(f.address), f.size));
            if (e.path == "Conform/Period") {
                addMember(node, member("bAllowUser", HostDialogValueType::Byte,
                                       offsetOf(&s.conform.period.bAllowUser)));
                addMember(node, member("iOrSelector", HostDialogValueType::Int32,
                                       offsetOf(&s.conform.period.iOrSelector)));
            }
        }
    }
    // Children, and the extent of each subtree, from the deepest elements up.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::string& path = *it;
        Node& node = nodes[path];
        for (const std::string& child : node.children) {
            const Node& c = nodes[child];
            node.begin = std::min(node.begin, c.begin);
            node.end = std::max(node.end, c.end);
        }
        size_t slash = path.rfind('/');
        // Top-level elements have no parent to join, and an element with nothing in it or below it
        // is left out of its parent.
        if (slash == std::string::npos || node.begin == SIZE_MAX) continue;
        // Inserting at the front while walking backwards leaves each parent's children in document
        // order.
        nodes[path.substr(0, slash)].children.insert(nodes[path.substr(0, slash)].children.begin(), path);
    }
    // Child records become members of their parents.
    for (auto& [path, node] : nodes) {
        for (const std::string& child : node.children) {
            const Node& c = nodes[child];
            node.members.push_back(member(memberNameOf(child), HostDialogValueType::Complex, c.begin,
                                          c.end - c.begin, 1, typeNameOf(child)));
        }
    }

    std::vector<HostDialogMember> top;
    top.push_back(member("PasswordHash", HostDialogValueType::UInt32, offsetOf(&s.PasswordHash)));
    for (const std::string& path : order) {
        const Node& node = nodes[path];
        if (path.find('/') != std::string::npos || node.begin == SIZE_MAX) continue;
        if (defineNode(nodes, path) != HOST_SUCCESS) return HOST_ERROR;
        top.push_back(member(memberNameOf(path), HostDialogValueType::Complex, node.begin,
                             node.end - node.begin, 1, typeNameOf(path)));
    }
    return hostDialog_defineType(MAINSETTINGS_DIALOG_TYPE, sizeof(DICTIONARY_SETTINGS), top);
}

int mainSettingsDialog_publish() {
    if (mainSettingsDialog_describeType() != HOST_SUCCESS) return HOST_ERROR;
    // A failed description publishes nothing, so gSettings is never published under a type the
    // dialog manager refused.
    return hostDialog_publishComplexVariable("gSettings", MAINSETTINGS_DIALOG_TYPE, &gSettings);
}
