#pragma once
// Fields<T>: a record declares each of its fields once — name, member, kind (from the member's
// type) and the reply key it is read from — and gets reply mapping, JSON and archive coding.
//
//   const platform::Fields<User>& userFields() {
//       static const auto table = platform::Fields<User>("User")
//           .field("token", &User::token, "sessionId")   // text, read from reply "sessionId"
//           .lenient("nickName", &User::nickName)         // text, any kind of value accepted
//           .field("isDriver", &User::isDriver);          // BOOL
//       return table;
//   }
//   User User::fromReply(const Json& reply) { return userFields().fromJson(reply); }
//
// fromJson: missing keys (and null) keep the member's value, extra keys are ignored, and each
// kind takes what the accessors of json.h convert (a text field accepts numbers and true/false,
// and ignores arrays and objects). A lenient text field takes every kind: a number reads as its
// decimal text, true/false, arrays and objects as "". Records made from server replies declare
// their texts lenient, since a server may send any kind in their place; an optional text whose
// absence a screen tells apart from "" declares lenientOrAbsent, where those other kinds leave it
// absent. toJson writes the reply keys in declared order (a key shared by two fields is written
// once, by the first). The archive form is a keyed object of the class name with every field
// under its own name; both are the same for lenient and ordinary fields. A record that extends
// another takes the other's table whole with base(). A list of records the screens share (and change
// in place) is held by shared pointers with sharedRecords(); a value a record hands on or judges as
// it came is kept as its JSON text with jsonText().
//
// Include this from .cpp files: it brings in the full JSON library.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/archive.h"
#include "platform/data/json.h"

namespace platform {

enum class FieldKind { text, optionalText, flag, integer, number, records, texts, jsonText };

template <class T>
class Fields {
public:
    struct Field {
        std::string name;
        std::string replyKey;
        FieldKind kind;
        std::function<void(const Json&, T&)> readJson;  // given the value under replyKey
        std::function<Json(const T&)> writeJson;
        std::function<ArchiveValue(const T&)> writeArchive;
        std::function<void(const ArchiveValue&, T&)> readArchive;
    };

    explicit Fields(std::string className) : className_(std::move(className)) {}

    // Texts. An absent optional text is written as null.
    Fields& field(std::string name, std::string T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::text,
                   [member](const Json& v, T& r) { if (auto s = json::text(v)) r.*member = std::move(*s); },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) { return ArchiveValue::text(r.*member); },
                   [member](const ArchiveValue& v, T& r) { if (auto* s = v.asText()) r.*member = *s; });
    }
    Fields& field(std::string name, std::optional<std::string> T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::optionalText,
                   [member](const Json& v, T& r) { if (auto s = json::text(v)) r.*member = std::move(*s); },
                   [member](const T& r) { return r.*member ? Json(*(r.*member)) : Json(nullptr); },
                   [member](const T& r) { return r.*member ? ArchiveValue::text(*(r.*member)) : ArchiveValue::null(); },
                   [member](const ArchiveValue& v, T& r) {
                       if (auto* s = v.asText()) r.*member = *s;
                       else if (v.isNull()) r.*member = std::nullopt;
                   });
    }
    // Lenient texts: a text as is, a number as its decimal text (json::text), any other kind "".
    // Null or a missing key leaves the member as it is, so a fresh record keeps it absent.
    Fields& lenient(std::string name, std::string T::*member, std::string replyKey = {}) {
        field(std::move(name), member, std::move(replyKey));
        fields_.back().readJson = [member](const Json& v, T& r) { r.*member = lenientText(v); };
        return *this;
    }
    Fields& lenient(std::string name, std::optional<std::string> T::*member, std::string replyKey = {}) {
        field(std::move(name), member, std::move(replyKey));
        fields_.back().readJson = [member](const Json& v, T& r) { r.*member = lenientText(v); };
        return *this;
    }
    // As lenient, but true/false, arrays and objects leave the text absent instead of "".
    Fields& lenientOrAbsent(std::string name, std::optional<std::string> T::*member, std::string replyKey = {}) {
        field(std::move(name), member, std::move(replyKey));
        fields_.back().readJson = [member](const Json& v, T& r) {
            r.*member = v.is_string() || v.is_number() ? json::text(v) : std::nullopt;
        };
        return *this;
    }
    // BOOL.
    Fields& field(std::string name, bool T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::flag,
                   [member](const Json& v, T& r) { if (auto b = json::flag(v)) r.*member = *b; },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) { return ArchiveValue::boolean(r.*member); },
                   [member](const ArchiveValue& v, T& r) { if (auto b = v.asBool()) r.*member = *b; });
    }
    Fields& field(std::string name, std::int64_t T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::integer,
                   [member](const Json& v, T& r) { if (auto i = json::integer(v)) r.*member = *i; },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) { return ArchiveValue::integer(r.*member); },
                   [member](const ArchiveValue& v, T& r) { if (auto i = v.asInteger()) r.*member = *i; });
    }
    // A 32-bit whole number: a value that does not fit leaves the member as it is.
    Fields& field(std::string name, std::int32_t T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::integer,
                   [member](const Json& v, T& r) { if (auto i = fitting32(json::integer(v))) r.*member = *i; },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) { return ArchiveValue::integer(r.*member); },
                   [member](const ArchiveValue& v, T& r) { if (auto i = fitting32(v.asInteger())) r.*member = *i; });
    }
    Fields& field(std::string name, double T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::number,
                   [member](const Json& v, T& r) { if (auto d = json::number(v)) r.*member = *d; },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) { return ArchiveValue::number(r.*member); },
                   [member](const ArchiveValue& v, T& r) { if (auto d = v.asNumber()) r.*member = *d; });
    }
    // An array of records with fields of their own (a tree of provinces, cities, districts).
    template <class U>
    Fields& records(std::string name, std::vector<U> T::*member, Fields<U> of, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::records,
                   [member, of](const Json& v, T& r) { if (v.is_array()) r.*member = of.listFromJson(v); },
                   [member, of](const T& r) { return of.toJson(r.*member); },
                   [member, of](const T& r) { return of.toArchive(r.*member); },
                   [member, of](const ArchiveValue& v, T& r) {
                       if (auto list = of.listFromArchive(v)) r.*member = std::move(*list);
                   });
    }
    // The same, each record held by a shared pointer (a fresh one per element read); a null pointer
    // is not written.
    template <class U>
    Fields& sharedRecords(std::string name, std::vector<std::shared_ptr<U>> T::*member, Fields<U> of,
                          std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::records,
                   [member, of](const Json& v, T& r) {
                       if (!v.is_array()) return;
                       (r.*member).clear();
                       for (auto& item : of.listFromJson(v)) (r.*member).push_back(std::make_shared<U>(std::move(item)));
                   },
                   [member, of](const T& r) {
                       Json out = Json::array();
                       for (const auto& item : r.*member) {
                           if (item) out.push_back(of.toJson(*item));
                       }
                       return out;
                   },
                   [member, of](const T& r) {
                       ArchiveValue::Array items;
                       for (const auto& item : r.*member) {
                           if (item) items.push_back(of.toArchive(*item));
                       }
                       return ArchiveValue::array(std::move(items));
                   },
                   [member, of](const ArchiveValue& v, T& r) {
                       auto list = of.listFromArchive(v);
                       if (!list) return;
                       (r.*member).clear();
                       for (auto& item : *list) (r.*member).push_back(std::make_shared<U>(std::move(item)));
                   });
    }

    // A value of any kind kept as its JSON text (toJsonText: compact, "/" escaped), as it came; null
    // or a missing key leaves the member as it is. Written back as the value the text holds (null
    // when absent), archived as the text.
    Fields& jsonText(std::string name, std::optional<std::string> T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::jsonText,
                   [member](const Json& v, T& r) { r.*member = toJsonText(v); },
                   [member](const T& r) {
                       if (!(r.*member)) return Json(nullptr);
                       auto parsed = parseJson(*(r.*member));
                       return parsed ? *parsed.value : Json(nullptr);
                   },
                   [member](const T& r) { return r.*member ? ArchiveValue::text(*(r.*member)) : ArchiveValue::null(); },
                   [member](const ArchiveValue& v, T& r) {
                       if (auto* s = v.asText()) r.*member = *s;
                       else if (v.isNull()) r.*member = std::nullopt;
                   });
    }

    // An array of texts, in order; elements of any other kind are skipped.
    Fields& texts(std::string name, std::vector<std::string> T::*member, std::string replyKey = {}) {
        return add(std::move(name), std::move(replyKey), FieldKind::texts,
                   [member](const Json& v, T& r) {
                       if (!v.is_array()) return;
                       (r.*member).clear();
                       for (const auto& item : v) {
                           if (item.is_string()) (r.*member).push_back(item.template get<std::string>());
                       }
                   },
                   [member](const T& r) { return Json(r.*member); },
                   [member](const T& r) {
                       ArchiveValue::Array items;
                       for (const auto& text : r.*member) items.push_back(ArchiveValue::text(text));
                       return ArchiveValue::array(std::move(items));
                   },
                   [member](const ArchiveValue& v, T& r) {
                       const auto* items = v.asArray();
                       if (!items) return;
                       (r.*member).clear();
                       for (const auto& item : *items) {
                           if (const auto* text = item.asText()) (r.*member).push_back(*text);
                       }
                   });
    }
    // Every field of a base record's table, in its order, read and written on this record's base part.
    template <class B>
    Fields& base(const Fields<B>& of) {
        static_assert(std::is_base_of_v<B, T>, "base() takes the table of a base of the record");
        for (const auto& f : of.list()) {
            fields_.push_back(Field{f.name, f.replyKey, f.kind,
                                    [read = f.readJson](const Json& v, T& r) { read(v, static_cast<B&>(r)); },
                                    [write = f.writeJson](const T& r) { return write(static_cast<const B&>(r)); },
                                    [write = f.writeArchive](const T& r) { return write(static_cast<const B&>(r)); },
                                    [read = f.readArchive](const ArchiveValue& v, T& r) { read(v, static_cast<B&>(r)); }});
        }
        return *this;
    }

    const std::string& className() const { return className_; }
    const std::vector<Field>& list() const { return fields_; }

    // Fills `into` from a reply object; anything but an object changes nothing.
    void fromJson(const Json& reply, T& into) const {
        if (!reply.is_object()) return;
        for (const auto& f : fields_) {
            const Json* v = json::find(reply, f.replyKey);
            if (v && !v->is_null()) f.readJson(*v, into);
        }
    }
    T fromJson(const Json& reply) const {
        T made{};
        fromJson(reply, made);
        return made;
    }
    // One record per object element; other elements are skipped.
    std::vector<T> listFromJson(const Json& array) const {
        std::vector<T> out;
        if (!array.is_array()) return out;
        for (const auto& item : array) {
            if (item.is_object()) out.push_back(fromJson(item));
        }
        return out;
    }

    Json toJson(const T& record) const {
        Json out = Json::object();
        for (const auto& f : fields_) {
            if (!out.contains(f.replyKey)) out[f.replyKey] = f.writeJson(record);
        }
        return out;
    }
    // What toJson writes under a reply key; null when no field has that key.
    Json valueAt(const T& record, std::string_view replyKey) const {
        for (const auto& f : fields_) {
            if (f.replyKey == replyKey) return f.writeJson(record);
        }
        return nullptr;
    }
    Json toJson(const std::vector<T>& records) const {
        Json out = Json::array();
        for (const auto& r : records) out.push_back(toJson(r));
        return out;
    }

    ArchiveValue toArchive(const T& record) const {
        std::vector<std::pair<std::string, ArchiveValue>> values;
        values.reserve(fields_.size());
        for (const auto& f : fields_) values.emplace_back(f.name, f.writeArchive(record));
        return ArchiveValue::object(className_, std::move(values));
    }
    ArchiveValue toArchive(const std::vector<T>& records) const {
        ArchiveValue::Array items;
        items.reserve(records.size());
        for (const auto& r : records) items.push_back(toArchive(r));
        return ArchiveValue::array(std::move(items));
    }

    // A record from a keyed object of this class; anything else is absent. Fields missing from
    // the archive keep their defaults.
    std::optional<T> fromArchive(const ArchiveValue& value) const {
        const auto* object = value.asObject();
        if (!object || object->className != className_) return std::nullopt;
        T made{};
        for (const auto& f : fields_) {
            if (const ArchiveValue* v = object->find(f.name)) f.readArchive(*v, made);
        }
        return made;
    }
    // An array of records of this class; absent when it is not one.
    std::optional<std::vector<T>> listFromArchive(const ArchiveValue& value) const {
        const auto* items = value.asArray();
        if (!items) return std::nullopt;
        std::vector<T> out;
        out.reserve(items->size());
        for (const auto& item : *items) {
            auto record = fromArchive(item);
            if (!record) return std::nullopt;
            out.push_back(std::move(*record));
        }
        return out;
    }

private:
    static std::optional<std::int32_t> fitting32(std::optional<std::int64_t> value) {
        if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*value);
    }
    static std::string lenientText(const Json& v) {
        if (v.is_string() || v.is_number()) return json::text(v).value_or("");
        return {};
    }

    Fields& add(std::string name, std::string replyKey, FieldKind kind, std::function<void(const Json&, T&)> readJson,
                std::function<Json(const T&)> writeJson, std::function<ArchiveValue(const T&)> writeArchive,
                std::function<void(const ArchiveValue&, T&)> readArchive) {
        if (replyKey.empty()) replyKey = name;
        fields_.push_back(Field{std::move(name), std::move(replyKey), kind, std::move(readJson), std::move(writeJson),
                                std::move(writeArchive), std::move(readArchive)});
        return *this;
    }

    std::string className_;
    std::vector<Field> fields_;
};

}  // namespace platform
