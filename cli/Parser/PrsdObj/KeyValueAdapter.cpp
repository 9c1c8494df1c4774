#include "cli/Parser/PrsdObj/KeyValueAdapter.h"

#include "cli/Parser/PrsdObj/CmdObject.h"

namespace {

bool keyMatches(const KeyValue* kv, int token) {
    return kv != nullptr && token >= 0 && token <= 0xFFFF && kv->getKey() == token;
}

}  // namespace

int KeyValueAdapter::count() const {
    return static_cast<int>(m_list->getCount());
}

int KeyValueAdapter::count(int token) const {
    int n = 0;
    for (KeyValuePairList::iterator it = m_list->begin(); it != m_list->end(); ++it) {
        if (keyMatches(*it, token))
            ++n;
    }
    return n;
}

KeyValue* KeyValueAdapter::get(int token, int ind) const {
    if (ind < 0)
        return nullptr;
    int seen = 0;
    for (KeyValuePairList::iterator it = m_list->begin(); it != m_list->end(); ++it) {
        if (keyMatches(*it, token) && seen++ == ind)
            return *it;
    }
    return nullptr;
}

KeyValue* KeyValueAdapter::get(int index) const {
    if (index < 0)
        return nullptr;
    return (*this)[static_cast<unsigned>(index)];
}

// The const index of the list never grows it and reads null past the end.
KeyValue* KeyValueAdapter::operator[](unsigned index) const {
    return (*m_list)[index];
}

const KeyValuePairList& attributesOf(ParsedObject* parsedObjectPtr) {
    static const KeyValuePairList none;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    return cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none;
}
