// The JSON value type: kinds, builders, lookup, equality and whole-tree rearrangements.
#include <algorithm>
#include <unordered_map>

#include "base/json.hpp"

namespace tavrin::json {

Type Value::type() const {
    switch (data_.index()) {
    case 0: return Type::null;
    case 1: return Type::boolean;
    case 2:
    case 3:
    case 4: return Type::number;
    case 5: return Type::string;
    case 6: return Type::array;
    default: return Type::object;
    }
}

NumberClass Value::number_class() const {
    switch (data_.index()) {
    case 2: return NumberClass::u64;
    case 3: return NumberClass::i64;
    default: return NumberClass::f64;
    }
}

double Value::to_f64() const {
    switch (data_.index()) {
    case 2: return static_cast<double>(as_u64());
    case 3: return static_cast<double>(as_i64());
    default: return as_f64();
    }
}

Value& Value::set(std::string_view key, Value v) {
    if (!is_object()) data_ = Object{};
    Object& members = as_object();
    for (Member& m : members) {
        if (m.key == key) {
            m.value = std::move(v);
            return m.value;
        }
    }
    members.push_back(Member{std::string(key), std::move(v), {}});
    return members.back().value;
}

Value& Value::push(Value v) {
    if (!is_array()) data_ = Array{};
    Array& elements = as_array();
    elements.push_back(std::move(v));
    return elements.back();
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const Member& m : as_object()) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

Value* Value::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

std::size_t Value::size() const {
    if (is_array()) return as_array().size();
    if (is_object()) return as_object().size();
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    // std::variant's == compares the index first, then the alternative; Array and Object compare element-wise
    // through this operator and Member's, which both leave positions out.
    return a.data_ == b.data_;
}

namespace {

void collapse_object(Object& members) {
    if (members.size() < 2) return;
    // target[i]: index of the first member named like member i. Keys are only read here, so the views stay valid.
    std::vector<std::size_t> target(members.size());
    bool any = false;
    if (members.size() <= 16) {
        // Small objects (the usual case) are checked pairwise without allocating a map.
        for (std::size_t i = 0; i < members.size(); ++i) {
            target[i] = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (members[j].key == members[i].key) {
                    target[i] = j;
                    any = true;
                    break;
                }
            }
        }
    } else {
        std::unordered_map<std::string_view, std::size_t> first;
        first.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            auto [it, inserted] = first.try_emplace(members[i].key, i);
            target[i] = it->second;
            any = any || !inserted;
        }
    }
    if (!any) return;
    // In document order, so the last occurrence's value is the one that stays.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (target[i] != i) members[target[i]].value = std::move(members[i].value);
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (target[i] != i) continue;
        if (out != i) members[out] = std::move(members[i]);
        ++out;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
}

}  // namespace

void keep_last_duplicates(Value& v) {
    if (v.is_array()) {
        for (Value& e : v.as_array()) keep_last_duplicates(e);
    } else if (v.is_object()) {
        collapse_object(v.as_object());
        for (Member& m : v.as_object()) keep_last_duplicates(m.value);
    }
}

void sort_keys(Value& v) {
    if (v.is_array()) {
        for (Value& e : v.as_array()) sort_keys(e);
    } else if (v.is_object()) {
        Object& members = v.as_object();
        std::stable_sort(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.key < b.key; });
        for (Member& m : members) sort_keys(m.value);
    }
}

const Member* first_duplicate(const Value& object, std::initializer_list<std::string_view> names) {
    if (!object.is_object()) return nullptr;
    const Object& members = object.as_object();
    for (std::size_t i = 1; i < members.size(); ++i) {
        const std::string& key = members[i].key;
        if (std::find(names.begin(), names.end(), key) == names.end()) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (members[j].key == key) return &members[i];
        }
    }
    return nullptr;
}

}  // namespace tavrin::json
