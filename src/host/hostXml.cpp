/*
 * Wraps pugixml behind an opaque document pointer and plain element handles. A HostXmlDocument
 * holds one pugi document, and a HostXmlElement carries the raw pugixml node pointer, which is
 * rebuilt into a pugi::xml_node on every call. Documents come from hostXml_createDocument or from
 * the two loaders, and both loaders refuse text that has no root element. Saving and
 * hostXml_toString print the tree in UTF-8 with two-space indentation. Every hostXmlElement_
 * function checks its handle first and answers an invalid one with an empty result or HOST_ERROR,
 * so a failed lookup can be passed on unchecked. Numeric attributes go in as decimal text and come
 * back through a strict std::from_chars parse.
 */
#include "host/hostXml.h"

#include <pugixml.hpp>

#include <charconv>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "host/hostFile.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

// Keeps the pugixml type out of the header. The document owns every node that element handles
// point to, so a handle is only usable while its document lives.
struct HostXmlDocument {
    pugi::xml_document doc;
};

namespace {

// The deleter carried by every HostXmlDocumentPtr; the pointer type names a plain function, so a
// document can be destroyed where this struct is not visible.
void destroyDocument(HostXmlDocument* d) { delete d; }

// The failure result of the loaders: a null pointer that still carries the deleter the pointer
// type requires.
HostXmlDocumentPtr emptyPtr() { return HostXmlDocumentPtr(nullptr, destroyDocument); }

// An invalid handle turns into pugixml's empty node, whose member calls do nothing and return
// empty values.
pugi::xml_node nodeOf(HostXmlElement el) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(el.node)); }

// Anything that is not an element, including the empty node of a failed lookup or the document
// node itself, becomes an invalid handle.
HostXmlElement elementOf(pugi::xml_node n) {
    HostXmlElement e;
    e.node = n.type() == pugi::node_element ? n.internal_object() : nullptr;
    return e;
}

// parse_declaration keeps the XML declaration as a node of the tree instead of discarding it on
// load.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration;

// The whole text must be one number. "12" gives 12; "12a" stops before the end and fails; "" fails
// on the empty check; "+5" and " 5" fail because from_chars accepts neither a plus sign nor
// blanks; "99999999999" for an int32_t fails as out of range. On every failure *out keeps its old
// value.
template <typename T>
int parseNumber(const char* text, T* out) {
    const char* end = text + std::char_traits<char>::length(text);
    T v{};
    auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr != end || text == end) return HOST_ERROR;
    *out = v;
    return HOST_SUCCESS;
}

// An existing attribute of that name is overwritten in place and keeps its position; a new one
// goes after the others. An empty name or an invalid handle gives HOST_ERROR.
int setAttribute(HostXmlElement el, const std::string& name, const std::string& text) {
    pugi::xml_node n = nodeOf(el);
    if (!el.valid() || name.empty()) return HOST_ERROR;
    pugi::xml_attribute a = n.attribute(name.c_str());
    if (!a) a = n.append_attribute(name.c_str());
    return a.set_value(text.c_str()) ? HOST_SUCCESS : HOST_ERROR;
}

// Returns null both for an invalid handle and for a missing attribute. The pointer points into the
// document and is only usable until that attribute changes.
const char* attributeText(HostXmlElement el, const std::string& name) {
    if (!el.valid()) return nullptr;
    pugi::xml_attribute a = nodeOf(el).attribute(name.c_str());
    return a ? a.value() : nullptr;
}

// "//A/B" means any A below the document; pugixml's XPath says the same.  Anything that is not a
// valid XPath selects nothing rather than throwing.
pugi::xpath_node_set selectNodes(pugi::xml_node from, const std::string& path) {
    try {
        return from.select_nodes(path.c_str());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

}  // namespace

// The declaration is added before the root so it is printed first. An empty rootName gives a
// document with only the declaration, and hostXml_root of it is invalid.
HostXmlDocumentPtr hostXml_createDocument(const std::string& rootName) {
    auto d = HostXmlDocumentPtr(new HostXmlDocument, destroyDocument);
    pugi::xml_node decl = d->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    if (!rootName.empty()) d->doc.append_child(rootName.c_str());
    return d;
}

// The buffer is parsed as UTF-8 with its given length, so no terminator is needed. A parse error
// reads like "REASON at offset 12", where the offset is a byte position in the text. Text that
// parses but holds no element, such as only a declaration, is reported as "no root element".
HostXmlDocumentPtr hostXml_loadString(const std::string& text, std::string* error) {
    auto d = HostXmlDocumentPtr(new HostXmlDocument, destroyDocument);
    pugi::xml_parse_result r = d->doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!r) {
        if (error) *error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
        return emptyPtr();
    }
    if (!d->doc.document_element()) {
        if (error) *error = "no root element";
        return emptyPtr();
    }
    return d;
}

// A missing or unreadable file gives only "PATH: cannot be read"; a parse error also names the
// reason and the byte offset, and the text is read as UTF-8.
HostXmlDocumentPtr hostXml_loadFile(const std::string& path, std::string* error) {
    auto d = HostXmlDocumentPtr(new HostXmlDocument, destroyDocument);
    pugi::xml_parse_result r = d->doc.load_file(path.c_str(), kParseOptions, pugi::encoding_utf8);
    if (!r) {
        if (error) {
            if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error)
                *error = path + ": cannot be read";
            else
                *error = path + ": " + r.description() + " at offset " + std::to_string(r.offset);
        }
        return emptyPtr();
    }
    if (!d->doc.document_element()) {
        if (error) *error = path + ": no root element";
        return emptyPtr();
    }
    return d;
}

// The whole tree is printed into memory before hostFile_replace is called, and any failure of that
// call becomes the single message "PATH: cannot be written".
int hostXml_saveFile(const HostXmlDocument& doc, const std::string& path, std::string* error) {
    std::ostringstream text;
    doc.doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    std::string why;
    if (hostFile_replace(path, text.str(), &why) != HOST_SUCCESS) {
        if (error) *error = path + ": cannot be written";
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Uses the same indentation and encoding as hostXml_saveFile, so the string equals what a save
// would write.
std::string hostXml_toString(const HostXmlDocument& doc) {
    std::ostringstream s;
    doc.doc.save(s, "  ", pugi::format_default, pugi::encoding_utf8);
    return s.str();
}

// Invalid when the document has no root element.
HostXmlElement hostXml_root(const HostXmlDocument& doc) { return elementOf(doc.doc.document_element()); }

// Evaluates the path from the document node and returns the first element in the result set.
// Results that are not elements are skipped, so a path such as "//A/@b" that selects attributes
// yields an invalid handle.
HostXmlElement hostXml_selectSingle(const HostXmlDocument& doc, const std::string& path) {
    auto set = selectNodes(doc.doc, path);
    for (auto& x : set)
        if (x.node().type() == pugi::node_element) return elementOf(x.node());
    return {};
}

// Keeps only the element nodes of the result set; an invalid path gives an empty vector.
std::vector<HostXmlElement> hostXml_selectAll(const HostXmlDocument& doc, const std::string& path) {
    std::vector<HostXmlElement> out;
    for (auto& x : selectNodes(doc.doc, path))
        if (x.node().type() == pugi::node_element) out.push_back(elementOf(x.node()));
    return out;
}

// A relative path is evaluated from this element; a path starting with "/" still starts at the
// document.
HostXmlElement hostXmlElement_selectSingle(HostXmlElement el, const std::string& path) {
    if (!el.valid()) return {};
    for (auto& x : selectNodes(nodeOf(el), path))
        if (x.node().type() == pugi::node_element) return elementOf(x.node());
    return {};
}

std::string hostXmlElement_name(HostXmlElement el) { return el.valid() ? nodeOf(el).name() : ""; }

// The new element goes after any existing children; an empty name gives an invalid handle.
HostXmlElement hostXmlElement_addChild(HostXmlElement parent, const std::string& name) {
    if (!parent.valid() || name.empty()) return {};
    return elementOf(nodeOf(parent).append_child(name.c_str()));
}

// Returns the first child element with exactly that name, or an invalid handle.
HostXmlElement hostXmlElement_child(HostXmlElement parent, const std::string& name) {
    if (!parent.valid()) return {};
    return elementOf(nodeOf(parent).child(name.c_str()));
}

// An empty name selects every child element. Text, comment and other node kinds are skipped, and
// the order is document order.
std::vector<HostXmlElement> hostXmlElement_children(HostXmlElement parent, const std::string& name) {
    std::vector<HostXmlElement> out;
    if (!parent.valid()) return out;
    for (pugi::xml_node c : nodeOf(parent).children())
        if (c.type() == pugi::node_element && (name.empty() || name == c.name())) out.push_back(elementOf(c));
    return out;
}

// The root's parent is the document node, which elementOf turns into an invalid handle.
HostXmlElement hostXmlElement_parent(HostXmlElement el) {
    if (!el.valid()) return {};
    return elementOf(nodeOf(el).parent());
}

// The root can be removed too, because its parent is the document node. The subtree's nodes are
// released, so no handle into it may be used afterwards.
int hostXmlElement_remove(HostXmlElement el) {
    if (!el.valid()) return HOST_ERROR;
    pugi::xml_node n = nodeOf(el);
    return n.parent().remove_child(n) ? HOST_SUCCESS : HOST_ERROR;
}

// Reads the element's first text child; gives "" when there is none.
std::string hostXmlElement_text(HostXmlElement el) { return el.valid() ? nodeOf(el).text().get() : ""; }

// Overwrites the first text child, or adds one when the element has none.
int hostXmlElement_setText(HostXmlElement el, const std::string& text) {
    if (!el.valid()) return HOST_ERROR;
    return nodeOf(el).text().set(text.c_str()) ? HOST_SUCCESS : HOST_ERROR;
}

// Prints with format_raw and no indent string, so no newlines or indentation are added between
// elements.
std::string hostXmlElement_rawXml(HostXmlElement el) {
    if (!el.valid()) return "";
    std::ostringstream s;
    nodeOf(el).print(s, "", pugi::format_raw, pugi::encoding_utf8);
    return s.str();
}

int hostXmlElement_addAttribute(HostXmlElement el, const std::string& name, const std::string& value) {
    return setAttribute(el, name, value);
}
int hostXmlElement_addAttributeInt(HostXmlElement el, const std::string& name, int32_t value) {
    return setAttribute(el, name, std::to_string(value));
}
int hostXmlElement_addAttributeUnsigned(HostXmlElement el, const std::string& name, uint32_t value) {
    return setAttribute(el, name, std::to_string(value));
}
// Written as a plain decimal 64-bit count, and read back by hostXmlElement_getAttributeTime.
int hostXmlElement_addAttributeTime(HostXmlElement el, const std::string& name, int64_t value) {
    return setAttribute(el, name, std::to_string(value));
}
// The text comes from hostNumber_shortest, and hostXmlElement_getAttributeDouble parses it back
// with from_chars.
int hostXmlElement_addAttributeDouble(HostXmlElement el, const std::string& name, double value) {
    return setAttribute(el, name, hostNumber_shortest(value));
}
int hostXmlElement_addAttributeBool(HostXmlElement el, const std::string& name, bool value) {
    return setAttribute(el, name, value ? "true" : "false");
}

// An attribute with an empty value still counts as present.
bool hostXmlElement_hasAttribute(HostXmlElement el, const std::string& name) {
    return attributeText(el, name) != nullptr;
}

// Names come back in the order the attributes appear on the element.
std::vector<std::string> hostXmlElement_attributeNames(HostXmlElement el) {
    std::vector<std::string> out;
    if (!el.valid()) return out;
    for (pugi::xml_attribute a : nodeOf(el).attributes()) out.emplace_back(a.name());
    return out;
}

// Gives HOST_ERROR when the element has no attribute of that name.
int hostXmlElement_removeAttribute(HostXmlElement el, const std::string& name) {
    if (!el.valid()) return HOST_ERROR;
    return nodeOf(el).remove_attribute(name.c_str()) ? HOST_SUCCESS : HOST_ERROR;
}

// On failure *value is left untouched.
int hostXmlElement_getAttribute(HostXmlElement el, const std::string& name, std::string* value) {
    const char* t = attributeText(el, name);
    if (!t) return HOST_ERROR;
    *value = t;
    return HOST_SUCCESS;
}
int hostXmlElement_getAttributeInt(HostXmlElement el, const std::string& name, int32_t* value) {
    const char* t = attributeText(el, name);
    return t ? parseNumber(t, value) : HOST_ERROR;
}
int hostXmlElement_getAttributeUnsigned(HostXmlElement el, const std::string& name, uint32_t* value) {
    const char* t = attributeText(el, name);
    return t ? parseNumber(t, value) : HOST_ERROR;
}
int hostXmlElement_getAttributeTime(HostXmlElement el, const std::string& name, int64_t* value) {
    const char* t = attributeText(el, name);
    return t ? parseNumber(t, value) : HOST_ERROR;
}
int hostXmlElement_getAttributeDouble(HostXmlElement el, const std::string& name, double* value) {
    const char* t = attributeText(el, name);
    return t ? parseNumber(t, value) : HOST_ERROR;
}
// The text is compared after hostText_lowered, so "TRUE" and "1" give true and "0" gives false.
// Anything else, such as "yes", gives HOST_ERROR and leaves *value untouched.
int hostXmlElement_getAttributeBool(HostXmlElement el, const std::string& name, bool* value) {
    const char* t = attributeText(el, name);
    if (!t) return HOST_ERROR;
    const std::string s = hostText_lowered(t);
    if (s == "true" || s == "1") *value = true;
    else if (s == "false" || s == "0") *value = false;
    else return HOST_ERROR;
    return HOST_SUCCESS;
}
