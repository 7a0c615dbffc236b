#pragma once
// The main data module's named texts: the dictionary queries, scripts and SQL
// fragments that every subsystem fetches by name from DM.TS.

class TTextsStoreEh;

namespace UDM_Texts {

// Replaces the store's items by the program's 95 named texts, in their order.
void FillTexts(TTextsStoreEh& store);

} // namespace UDM_Texts
