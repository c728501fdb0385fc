// The host's XML document interface: documents built and read by the application (settings,
// report files, import settings).  A thin layer over pugixml.  A document owns its elements;
// element handles are plain values that stay valid while their document lives and the element
// is not removed.
//
// Attributes are typed on the way in and out.  The text forms are fixed so that files written
// by one installation read back in another:
//   string, wide string  the text itself (UTF-8 in the file)
//   int, unsigned, time  decimal, no leading zeros ("-12", "4294967295", "1765584000000")
//   double               the shortest decimal that reads back to the same double ("0.1", "1e+300")
//   bool                 "true" / "false" (reading also accepts "1"/"0" and any case)
// Documents are saved in UTF-8 with an XML declaration and two-space indentation; whitespace
// between elements is not kept when reading, so the raw text of an element is the same before
// saving and after loading it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HostXmlDocument;
using HostXmlDocumentPtr = std::unique_ptr<HostXmlDocument, void (*)(HostXmlDocument*)>;

// An element of a document; `valid()` is false for "no element" (a failed lookup).
struct HostXmlElement {
    void* node = nullptr;
    bool valid() const { return node != nullptr; }
};

// Documents.
HostXmlDocumentPtr hostXml_createDocument(const std::string& rootName);
// Reads a file or a text; on failure returns an empty pointer and says why in *error
// ("FILE: reason at offset N").
HostXmlDocumentPtr hostXml_loadFile(const std::string& path, std::string* error);
HostXmlDocumentPtr hostXml_loadString(const std::string& text, std::string* error);
// Writes the whole document through a temporary file renamed over the target, so a failed save
// never leaves a half-written file.  HOST_SUCCESS or HOST_ERROR with the reason in *error.
int hostXml_saveFile(const HostXmlDocument& doc, const std::string& path, std::string* error);
std::string hostXml_toString(const HostXmlDocument& doc);
HostXmlElement hostXml_root(const HostXmlDocument& doc);

// Selection by path: "//A/B/C" finds C below B below A anywhere; "/A/B" from the root; a path
// without a leading slash is relative to the element given.  Invalid paths select nothing.
HostXmlElement hostXml_selectSingle(const HostXmlDocument& doc, const std::string& path);
std::vector<HostXmlElement> hostXml_selectAll(const HostXmlDocument& doc, const std::string& path);
HostXmlElement hostXmlElement_selectSingle(HostXmlElement el, const std::string& path);

// Elements.
std::string hostXmlElement_name(HostXmlElement el);
HostXmlElement hostXmlElement_addChild(HostXmlElement parent, const std::string& name);
HostXmlElement hostXmlElement_child(HostXmlElement parent, const std::string& name);
std::vector<HostXmlElement> hostXmlElement_children(HostXmlElement parent, const std::string& name = "");
HostXmlElement hostXmlElement_parent(HostXmlElement el);
// Removes the element with everything below it; the handle is invalid afterwards.
int hostXmlElement_remove(HostXmlElement el);
std::string hostXmlElement_text(HostXmlElement el);
int hostXmlElement_setText(HostXmlElement el, const std::string& text);
// The element's XML text with no formatting whitespace (what checksums are computed over).
std::string hostXmlElement_rawXml(HostXmlElement el);

// Attributes, in the order they were added.  Adding an attribute that exists replaces its value
// in place.
enum class HostXmlType { String, WideString, Int, Unsigned, Double, Bool, Time };
int hostXmlElement_addAttribute(HostXmlElement el, const std::string& name, const std::string& value);
int hostXmlElement_addAttributeInt(HostXmlElement el, const std::string& name, int32_t value);
int hostXmlElement_addAttributeUnsigned(HostXmlElement el, const std::string& name, uint32_t value);
int hostXmlElement_addAttributeDouble(HostXmlElement el, const std::string& name, double value);
int hostXmlElement_addAttributeBool(HostXmlElement el, const std::string& name, bool value);
int hostXmlElement_addAttributeTime(HostXmlElement el, const std::string& name, int64_t value);
bool hostXmlElement_hasAttribute(HostXmlElement el, const std::string& name);
std::vector<std::string> hostXmlElement_attributeNames(HostXmlElement el);
int hostXmlElement_removeAttribute(HostXmlElement el, const std::string& name);
// Typed reads: HOST_ERROR when the attribute is missing or its text is not a value of the type
// (out of range, trailing characters); the output is then left as it was.
int hostXmlElement_getAttribute(HostXmlElement el, const std::string& name, std::string* value);
int hostXmlElement_getAttributeInt(HostXmlElement el, const std::string& name, int32_t* value);
int hostXmlElement_getAttributeUnsigned(HostXmlElement el, const std::string& name, uint32_t* value);
int hostXmlElement_getAttributeDouble(HostXmlElement el, const std::string& name, double* value);
int hostXmlElement_getAttributeBool(HostXmlElement el, const std::string& name, bool* value);
int hostXmlElement_getAttributeTime(HostXmlElement el, const std::string& name, int64_t* value);
