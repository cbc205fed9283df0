// PrintToBuffer and its forms: the directive parser and dispatcher of the formatter.
//
// A directive is "%", optional flags, an optional width (digits or "*"), an optional "l" and
// the conversion character. The only flag with an effect is "0" (pad with zeros); blanks, tabs,
// "+" and "-" are accepted among the flags and ignored, so that a directive written with them
// still takes its own argument and the arguments after it stay in step.
#include "lib/print.h"

#include "lib/print_conversions.h"
#include "lib/print_output.h"

namespace {

struct PRINT_DIRECTIVE {
  BOOLEAN ZeroPad;
  BOOLEAN Long;
  UINT32 Width;
};

BOOLEAN IsFlag(CHAR8 Character) {
  return Character == '0' || Character == ' ' || Character == '\t' || Character == '+' ||
         Character == '-';
}

const CHAR8* ReadFlags(const CHAR8* Format, PRINT_DIRECTIVE* Directive) {
  for (; IsFlag(*Format); Format++) {
    if (*Format == '0') {
      Directive->ZeroPad = true;
    }
  }
  return Format;
}

const CHAR8* ReadWidth(const CHAR8* Format, va_list* Arguments, PRINT_DIRECTIVE* Directive) {
  if (*Format == '*') {
    Directive->Width = va_arg(*Arguments, UINT32);
    return Format + 1;
  }
  for (; *Format >= '0' && *Format <= '9'; Format++) {
    Directive->Width = Directive->Width * 10 + (UINT32)(*Format - '0');
  }
  return Format;
}

BOOLEAN IsInteger(CHAR8 Conversion) {
  return Conversion == 'd' || Conversion == 'i' || Conversion == 'x' || Conversion == 'X';
}

// 32-bit arguments are sign-extended on their way to the number conversion, which cuts a
// negative hexadecimal value back to 32 bits.
VOID PutInteger(PRINT_OUTPUT* Output, CHAR8 Conversion, const PRINT_DIRECTIVE* Directive,
                va_list* Arguments) {
  BOOLEAN Decimal = Conversion == 'd' || Conversion == 'i';
  UINT64 Value;
  if (Directive->Long) {
    Value = va_arg(*Arguments, UINT64);
  } else if (Decimal) {
    Value = (UINT64)(INT64)va_arg(*Arguments, INT32);
  } else {
    Value = (UINT64)(INT64)(INT32)va_arg(*Arguments, UINT32);
  }
  PutNumber(Output, Value, Decimal ? 10 : 16, Directive->Long, Conversion == 'X', Directive->Width,
            Directive->ZeroPad ? '0' : ' ');
}

VOID Convert(PRINT_OUTPUT* Output, CHAR8 Conversion, const PRINT_DIRECTIVE* Directive,
             va_list* Arguments) {
  if (IsInteger(Conversion)) {
    PutInteger(Output, Conversion, Directive, Arguments);
    return;
  }
  if (Directive->Long) {
    PutChar(Output, Conversion);
    return;
  }
  switch (Conversion) {
    case 's':
    case 'a':
      PutString(Output, va_arg(*Arguments, const CHAR8*));
      break;
    case 'S':
      PutWideString(Output, va_arg(*Arguments, const CHAR16*));
      break;
    case 'c':
      PutChar(Output, (CHAR8)va_arg(*Arguments, INT32));
      break;
    case 'g':
    case 'G':
      PutGuid(Output, va_arg(*Arguments, const EFI_GUID*), Conversion == 'G');
      break;
    case 'r':
      PutStatus(Output, va_arg(*Arguments, EFI_STATUS));
      break;
    default:
      PutChar(Output, Conversion);
      break;
  }
}

// Format points just past the "%"; returns the position after the directive, which is the
// format's zero byte when the directive is cut short by it.
const CHAR8* PrintDirective(PRINT_OUTPUT* Output, const CHAR8* Format, va_list* Arguments) {
  if (*Format == '%') {
    PutChar(Output, '%');
    return Format + 1;
  }
  PRINT_DIRECTIVE Directive;
  Directive.ZeroPad = false;
  Directive.Long = false;
  Directive.Width = 0;
  Format = ReadFlags(Format, &Directive);
  Format = ReadWidth(Format, Arguments, &Directive);
  if (*Format == 'l') {
    Directive.Long = true;
    Format++;
  }
  if (*Format == 0) {
    return Format;
  }
  Convert(Output, *Format, &Directive, Arguments);
  return Format + 1;
}

}  // namespace

INTN PrintToBufferVa(CHAR8* Buffer, UINTN Size, const CHAR8* Format, va_list Arguments) {
  if (Buffer == nullptr || Format == nullptr) {
    return -1;
  }
  va_list Remaining;
  va_copy(Remaining, Arguments);
  PRINT_OUTPUT Output = StartPrintOutput(Buffer, Size);
  while (*Format != 0 && !IsPrintOutputFull(&Output)) {
    if (*Format == '%') {
      Format = PrintDirective(&Output, Format + 1, &Remaining);
    } else {
      PutChar(&Output, *Format++);
    }
  }
  va_end(Remaining);
  FinishPrintOutput(&Output);
  return (INTN)Output.Count;
}

INTN PrintToBuffer(CHAR8* Buffer, UINTN Size, const CHAR8* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  INTN Written = PrintToBufferVa(Buffer, Size, Format, Arguments);
  va_end(Arguments);
  return Written;
}

INTN PrintToBufferUnbounded(CHAR8* Buffer, const CHAR8* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  INTN Written = PrintToBufferVa(Buffer, 0, Format, Arguments);
  va_end(Arguments);
  return Written;
}
