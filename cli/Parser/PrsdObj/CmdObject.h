// The parsed command that the grammar fills, and its per-controller copies.
#pragma once

#include "cli/Parser/PrsdObj/KeyValuePairList.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "libmods/PelUtil/json/WriterType.h"

class CmdObject : public ParsedObject {
  public:
    CmdObject();
    // A copy for one controller: the same verb, ids, flags, writer type and
    // attribute pointers (in a list of its own), display id `ctrlIndex`, and
    // no paging.
    CmdObject(CmdObject* cmdObj, U8 ctrlIndex);
    ~CmdObject() override;

    // The attribute list is owned; a plain copy would free it twice.
    CmdObject(const CmdObject&) = delete;
    CmdObject& operator=(const CmdObject&) = delete;

    ParsedObject* clone() const override;

    void setTokenId(U16 tokenId) { tokenId_ = tokenId; }
    void setObjType(int objType) { m_ObjType = objType; }
    void setCmdProcessorID(U16 id) { m_CmdProcessorID = id; }
    void setPrinterType(json::WriterType type) { m_PtrType = type; }
    void setprinterpagesize(unsigned int lines) { printer_page_size = lines; }
    void setMWCLI(int on) { m_isMWCLI = on != 0; }

    int getObjType() const { return m_ObjType; }
    int getObjId() const { return m_objId; }
    bool isInteractiveMode() const { return m_isInteractiveMode; }
    U16 getCmdProcessorID() const { return m_CmdProcessorID; }
    json::WriterType getPrinterType() const { return m_PtrType; }
    unsigned int getprinterpagesize() const { return printer_page_size; }

    // The list itself, owned by this object; its attributes are not.
    KeyValuePairList* getAttributeList() const { return m_AttributeListPtr; }

  private:
    int m_ObjType;
    int m_objId;
    U16 m_CmdProcessorID;
    bool m_isInteractiveMode;
    KeyValuePairList* m_AttributeListPtr;
    json::WriterType m_PtrType;
    U32 printer_page_size;
};
