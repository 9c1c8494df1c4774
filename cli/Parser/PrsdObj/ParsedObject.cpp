#include "cli/Parser/PrsdObj/ParsedObject.h"

ParsedObject::ParsedObject(U16 tokenId, U8 displayCtrlId)
    : tokenId_(tokenId), displayCtrlId_(displayCtrlId), m_isMWCLI(false) {}

ParsedObject::~ParsedObject() {}
