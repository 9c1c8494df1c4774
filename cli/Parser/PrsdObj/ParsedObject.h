// The parsed command as command dispatch and the command processors see it.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class ParsedObject {
  public:
    ParsedObject(U16 tokenId, U8 displayCtrlId);

    // A new, empty object of the same kind; nothing is copied. The caller owns it.
    virtual ParsedObject* clone() const = 0;
    virtual ~ParsedObject();

    U16 getTokenId() const { return tokenId_; }
    // 0 to 250 a controller, 252 all controllers, 255 none.
    U8 getDisplayControllerId() const { return displayCtrlId_; }
    void setDisplayControllerId(U8 id) { displayCtrlId_ = id; }
    // Parsed by the object-path grammar.
    bool isMWCLI() const { return m_isMWCLI; }

  protected:
    U16 tokenId_;
    U8 displayCtrlId_;
    bool m_isMWCLI;
};
