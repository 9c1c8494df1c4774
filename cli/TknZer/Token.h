// The token model: one entry of the scanner's token list, with its value.
#pragma once

#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

// Abstract value of a token. The slot order (dummy, toString, destructor) is
// part of the interface.
class TokenValue {
  public:
    virtual void dummy() {}
    virtual std::string toString() const = 0;
    virtual ~TokenValue() {}
};

// The value of a TOKEN_NUMBER.
class TokenValueInt : public TokenValue {
  public:
    explicit TokenValueInt(int value) : value_(value) {}
    int getValue() const { return value_; }
    std::string toString() const override;

  private:
    int value_;
};

// The text of every other token.
class TokenValueStr : public TokenValue {
  public:
    explicit TokenValueStr(const std::string& value) : value_(value) {}
    const std::string& getValue() const { return value_; }
    std::string toString() const override { return value_; }

  private:
    std::string value_;
};

class Token {
  public:
    // Takes ownership of the value.
    Token(unsigned short id, TokenValue* value) : tokenId_(id), tokenValuePtr_(value) {}
    virtual ~Token() { delete tokenValuePtr_; }

    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    unsigned short getTokenId() const { return tokenId_; }
    // The value itself, still owned by the token.
    TokenValue* getTokenValue() const { return tokenValuePtr_; }

  private:
    U16 tokenId_;
    TokenValue* tokenValuePtr_;
};

// The tokens of one scan, in scan order. The list never deletes its tokens;
// whoever holds the list does.
typedef ArrayList<Token*> TokenList;
