// The two factories that pick a processor for a parsed command: the verb
// factory yields the root processor, the command-processor factory the
// processor registered under the command's id for the wrapper's kind.
#pragma once

#include <map>

#include "cli/CpMgmt/CmdPro/CommandProcessor.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

using CpCreateMethod = CBFunctor1wRet<unsigned short, CommandProcessor*>;

struct _CpCreateMethodListInfoT {
    U8 count = 0;
    CpCreateMethod methodList[50];
};

struct _CpSubCreateMethodListInfoT {
    U8 count = 0;
    CpCreateMethod methodList[4];
};

class CpFactory {
  public:
    static CpFactory* getInstance();
    virtual void registerCreateMethod(U16 tokenId, CpCreateMethod creator);
    virtual CommandProcessor* create(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    virtual ~CpFactory() = default;

  private:
    CpFactory() = default;
    // Verb ids run past 254 (export 798, db 821), so entries are keyed by the
    // full id; an entry exists once something registered under it.
    std::map<U16, _CpCreateMethodListInfoT> entries_;
};

class CpSubFactory {
  public:
    static constexpr U16 kMaxIds = 255;

    static CpSubFactory* getInstance();
    virtual void registerCreateMethod(U16 tokenId, CpCreateMethod creator);
    virtual CommandProcessor* create(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    // True when no processor is registered under the id (ids of 255 and more
    // never have one). The help command hides the entries of such ids.
    bool hasNoCreator(U16 tokenId) const;
    virtual ~CpSubFactory() = default;

  private:
    CpSubFactory() = default;
    _CpSubCreateMethodListInfoT entries_[kMaxIds];
};
