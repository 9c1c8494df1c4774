// Shared option values: helpers of the rules that several command families
// use for sizes, switches, names and firmware types.
#pragma once

// The decimal text of a token id ("427" for on), in storage of its own that
// no later conversion overwrites, so a rule may leave it as its value.
char* optTokenText(int token);

// name=a,b,c: one name attribute per non-empty piece, in order.
void optNames(const char* text);

// fwtype=x: type 2 is the firmware of a different flash processor.
void optFwType(const char* text);

// A typed size in its unit as a block count (sizeConvert), left in *value;
// the refusal to print when the count does not fit its field, else null.
const char* optSize(char* number, int unit, char** value);
