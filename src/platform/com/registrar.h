#pragma once
// The registry-script language of in-process servers, as used for their
// class entries:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Some Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Tokens are separated by white space; texts are quoted with ' (a doubled ''
// stands for one); "{" and "}" open and close a key's subkeys; "= s 'text'"
// sets the key's default value; "val Name = s 'text'" sets a named value.
// %NAME% is replaced from the replacement map (the replacement's quotes are
// doubled so that it stays one text) and %% stands for %.
//
// Registering creates every key and sets every value; ForceRemove deletes an
// existing key whole before it is written again. Removing deletes ForceRemove
// keys whole, leaves NoRemove keys (but still processes their subkeys),
// deletes the named values listed, and deletes any other listed key once it
// has no subkeys left.
#include "platform/com/registry.h"

#include <map>
#include <string>
#include <string_view>

namespace kx::com {

using Replacements = std::map<std::string, std::string>;

// Parses the whole script first; a script that does not parse changes nothing
// and gives DISP_E_EXCEPTION. All changes are written in one transaction.
HRESULT runRegistryScript(std::string_view script, const Replacements &replacements, bool doRegister,
                          const RegistryFile &file = RegistryFile());

} // namespace kx::com
