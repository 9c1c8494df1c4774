// Read-only lookup over an attribute list. Options are found by key: count()
// tells whether and how often one was given, get() fetches an occurrence.
// Copies view the same list; nothing is owned or freed.
#pragma once

#include "cli/Parser/PrsdObj/KeyValuePairList.h"

class KeyValueAdapter {
  public:
    KeyValueAdapter(const KeyValuePairList& list) : m_list(&list) {}
    ~KeyValueAdapter() {}

    // All attributes.
    int count() const;
    int operator()() const { return count(); }

    // Attributes whose key is `token`; keys are 16-bit, so a token outside
    // 0..65535 matches none.
    int count(int token) const;
    int operator()(int token) const { return count(token); }

    // The `ind`-th attribute (from 0) whose key is `token`, or null.
    KeyValue* get(int token, int ind) const;
    KeyValue* operator()(int token, int ind) const { return get(token, ind); }

    // The attribute at list position `index`, or null past the end.
    KeyValue* get(int index) const;
    KeyValue* operator[](unsigned index) const;

  private:
    const KeyValuePairList* m_list;
};

class ParsedObject;

// The attribute list of a parsed command; an empty list for a parsed object
// that is no command or has none, so a processor can always look.
const KeyValuePairList& attributesOf(ParsedObject* parsedObjectPtr);
