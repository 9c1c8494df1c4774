#include "cli/Parser/PrsdObj/CmdObject.h"

CmdObject::CmdObject()
    : ParsedObject(0xFFFF, 255),
      m_ObjType(0),
      m_objId(0),
      m_CmdProcessorID(0),
      m_isInteractiveMode(false),
      m_AttributeListPtr(new KeyValuePairList),
      m_PtrType(json::LegacyWriter),
      printer_page_size(0) {}

CmdObject::CmdObject(CmdObject* cmdObj, U8 ctrlIndex)
    : ParsedObject(cmdObj->tokenId_, ctrlIndex),
      m_ObjType(cmdObj->m_ObjType),
      m_objId(cmdObj->m_objId),
      m_CmdProcessorID(cmdObj->m_CmdProcessorID),
      m_isInteractiveMode(cmdObj->m_isInteractiveMode),
      // The attributes are shared: a value changed through one copy is seen by all.
      m_AttributeListPtr(new KeyValuePairList(*cmdObj->m_AttributeListPtr)),
      m_PtrType(cmdObj->m_PtrType),
      printer_page_size(0) {
    m_isMWCLI = cmdObj->m_isMWCLI;
}

CmdObject::~CmdObject() {
    delete m_AttributeListPtr;
}

ParsedObject* CmdObject::clone() const {
    return new CmdObject;
}
