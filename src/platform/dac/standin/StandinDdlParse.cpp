/*
 * Turns the tokens of DDL statements into types, columns and constraints, moving one cursor (TCur)
 * forward through them. ReadColumnsAndConstraints cuts a list into elements and hands them to
 * ReadConstraint or ReadColumn; ReadColumn reads the type first, then loops over defaults,
 * identity and inline constraints, which join the table's own in one vector. Each reader leaves
 * the cursor just past what it used, and the next one starts there. Expressions are cut from the
 * statement's text by token positions, so the text handed along has to be the one the tokens came
 * from. Syntax errors leave as EOraError with an Oracle message.
 */
#include "platform/dac/standin/StandinDdlParse.h"

#include "platform/dac/standin/StandinSession.h"
#include "platform/rtl/SysUtils.h"

namespace dac::standin::ddl {

// The pair has to go first: with the two steps swapped, "a\r\nb" would become "a\n\nb", one line
// break too many.
QString NormalisedLineBreaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// A "/" goes only when it stands alone on the last line: "END;\n/\n" loses its last line break,
// then the slash line, and gives "END;". A text ending in "x /" keeps its slash.
QString StoredUnitText(QString text)
{
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (text.endsWith(u'/')) {
        const int nl = text.lastIndexOf(u'\n');
        // With CR LF text, cutting at the LF leaves the CR behind, which the second trimming loop
        // removes. A text that is only "/" has no line feed and stays as it is.
        if (nl >= 0 && text.mid(nl + 1).trimmed() == QLatin1String("/")) text = text.left(nl);
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    }
    return NormalisedLineBreaks(std::move(text));
}

// Since it does not return, callers can go straight on to use what they have just checked.
[[noreturn]] void Ora(const QString& message) { throw rtl::EOraError(message); }



// The SQLite type that keeps values of an Oracle type as the stand-in holds them.
QString PhysicalType(const TOraColumn& c)
{
    switch (c.TypeCode) {
    // NUMERIC affinity turns numeric text into numbers but leaves blobs alone, so the long digit
    // strings that BindValue binds as blobs keep their digits.
    case OraType::NUMBER: case OraType::INTEGER: return QStringLiteral("NUMERIC");
    case OraType::BINARY_DOUBLE: case OraType::BINARY_FLOAT: return QStringLiteral("REAL");
    case OraType::RAW: case OraType::LONG_RAW: case OraType::BLOB: case OraType::BFILE: return QStringLiteral("BLOB");
    // A DATE and a timestamp of the same instant compare equal (StandinCasts).
    case OraType::DATE: case OraType::TIMESTAMP: case OraType::TIMESTAMP_TZ: case OraType::TIMESTAMP_LTZ:
        // The collation belongs to the column, so comparisons and indexes on it use KS_CALENDAR
        // unless the SQL names another. The connection must have it registered before such a
        // column is compared.
        return QStringLiteral("TEXT COLLATE KS_CALENDAR");
    // Character types land here, and so do CLOB, the intervals and type codes not listed above.
    default: return QStringLiteral("TEXT");
    }
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString Quote(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"'); }

// Spacing, case and comments between the first and last token survive, which joining the tokens
// would lose. An empty or impossible range, or a token without a position in the text, falls back
// to JoinTokens.
QString Original(const QString& text, const TToks& t, int from, int to)
{
    if (from >= to || from < 0 || to > static_cast<int>(t.size()) || t[from].Pos < 0 || t[to - 1].End < 0) return JoinTokens(t, from, to);
    return text.mid(t[from].Pos, t[to - 1].End - t[from].Pos);
}

// Where a view's query ends: at its top-level WITH CHECK OPTION or WITH READ ONLY, else at the end.
int ViewRestrictionAt(const TToks& toks, int from)
{
    const int end = static_cast<int>(toks.size());
    int depth = 0;
    for (int k = from; k < end; ++k) {
        // Depth keeps a WITH inside a subquery from ending the view's query. A WITH that opens a
        // common table expression passes too, because the next word must be READ or CHECK.
        if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String("(")) ++depth;
        else if (toks[k].Kind == TTokKind::Symbol && toks[k].Text == QLatin1String(")")) --depth;
        else if (depth == 0 && toks[k].Is("WITH") && k + 1 < end && (toks[k + 1].Is("READ") || toks[k + 1].Is("CHECK"))) return k;
    }
    return end;
}





// ReadColumn ends a DEFAULT expression at these words and ReadStates ends its index clauses there,
// so a word added here also shortens what those two read.
const QSet<QString>& ConstraintStarts()
{
    static const QSet<QString> s = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                    QStringLiteral("FOREIGN"), QStringLiteral("CHECK"), QStringLiteral("REFERENCES"),
                                    QStringLiteral("NOT"), QStringLiteral("NULL")};
    return s;
}

// Reads an Oracle type at the cursor: "VARCHAR2(30 CHAR)", "NUMBER(7,2)", "TIMESTAMP(6) WITH TIME ZONE", ...
QString ReadType(TCur& c)
{
    // The type is rebuilt in one spelling instead of being copied, with default precisions filled
    // in for timestamps and intervals, so later code need not cope with how it was spaced.
    if (c.End() || !c.Cur().IsName()) Ora(QStringLiteral("ORA-00902: invalid datatype"));
    QString base = c.Cur().Name();
    ++c.I;
    // The SYS owner is dropped, so SYS.XMLTYPE reads as XMLTYPE, while another owner stays in the
    // name as owner.type.
    if (base == QLatin1String("SYS") && c.Sym(".")) { ++c.I; base = c.Name(QStringLiteral("ORA-00902: invalid datatype")); }
    else if (c.Sym(".")) { ++c.I; base += u'.' + c.Name(QStringLiteral("ORA-00902: invalid datatype")); }   // owner.type
    // Eat moves the cursor only when the second word is there, so a plain LONG or CHAR keeps its
    // own name.
    if (base == QLatin1String("LONG") && c.Eat("RAW")) base = QStringLiteral("LONG RAW");
    else if (base == QLatin1String("DOUBLE") && c.Eat("PRECISION")) base = QStringLiteral("DOUBLE PRECISION");
    else if ((base == QLatin1String("CHARACTER") || base == QLatin1String("CHAR")) && c.Eat("VARYING")) base = QStringLiteral("VARCHAR2");
    // Gives an empty string, cursor unmoved, when no parenthesis follows. Otherwise words become
    // upper case, tokens are joined by one blank and commas stand alone: "( 30 char )" gives "(30
    // CHAR)" and "( 7 , 2 )" gives "(7,2)".
    auto args = [&]() -> QString {
        if (!c.Sym("(")) return {};
        const int close = c.Close();
        if (close < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        QStringList parts;
        QString cur;
        for (int k = c.I + 1; k < close; ++k) {
            if (c.T[k].Kind == TTokKind::Symbol && c.T[k].Text == QLatin1String(",")) { parts << cur; cur.clear(); continue; }
            if (!cur.isEmpty()) cur += u' ';
            cur += c.T[k].Kind == TTokKind::Word ? c.T[k].Upper : c.T[k].Text;
        }
        parts << cur;
        c.I = close + 1;
        return QLatin1Char('(') + parts.join(u',') + QLatin1Char(')');
    };
    // Intervals carry their precisions in the middle of the name, so they are put together and
    // returned here. INTERVAL DAY TO SECOND becomes INTERVAL DAY(2) TO SECOND(6), and DictType
    // passes that declared text on unchanged.
    if (base == QLatin1String("INTERVAL")) {
        if (c.Eat("YEAR")) {
            const QString p = args();
            c.Expect("TO", QStringLiteral("ORA-00902: invalid datatype"));
            c.Expect("MONTH", QStringLiteral("ORA-00902: invalid datatype"));
            return QStringLiteral("INTERVAL YEAR%1 TO MONTH").arg(p.isEmpty() ? QStringLiteral("(2)") : p);
        }
        c.Expect("DAY", QStringLiteral("ORA-00902: invalid datatype"));
        const QString p = args();
        c.Expect("TO", QStringLiteral("ORA-00902: invalid datatype"));
        c.Expect("SECOND", QStringLiteral("ORA-00902: invalid datatype"));
        const QString s = args();
        return QStringLiteral("INTERVAL DAY%1 TO SECOND%2").arg(p.isEmpty() ? QStringLiteral("(2)") : p, s.isEmpty() ? QStringLiteral("(6)") : s);
    }
    QString type = base + args();
    if (base == QLatin1String("TIMESTAMP")) {
        // The default precision has to be added before the zone words, so that the result reads
        // TIMESTAMP(6) WITH TIME ZONE.
        if (!type.contains(u'(')) type += QStringLiteral("(6)");
        if (c.At("WITH")) {
            ++c.I;
            if (c.Eat("LOCAL")) type += QStringLiteral(" WITH LOCAL TIME ZONE");
            else type += QStringLiteral(" WITH TIME ZONE");
            c.Eat("TIME");
            c.Eat("ZONE");
        }
    }
    return type;
}



// What does not apply to the type stays an invalid QVariant, which keeps "no value" apart from 0.
TDictType DictType(const QString& declared, const TOraColumn& t)
{
    TDictType d;
    d.DataType = t.TypeName;
    if (t.TypeCode == OraType::TIMESTAMP || t.TypeCode == OraType::TIMESTAMP_TZ || t.TypeCode == OraType::TIMESTAMP_LTZ) {
        // The 9 is the length of "TIMESTAMP", and the precision goes in after it: scale 3 with
        // TypeName "TIMESTAMP WITH TIME ZONE" gives "TIMESTAMP(3) WITH TIME ZONE". TypeName must
        // therefore come without a precision of its own.
        d.DataType = QStringLiteral("TIMESTAMP(%1)").arg(t.Scale) + t.TypeName.mid(9);
        d.Scale = t.Scale;
    } else if (t.TypeCode == OraType::INTERVAL_YM || t.TypeCode == OraType::INTERVAL_DS) {
        d.DataType = declared;
    }
    d.Length = t.Size;
    if (t.TypeCode == OraType::VARCHAR2 || t.TypeCode == OraType::CHAR) {
        d.CharLength = t.CharLength;
        d.CharUsed = t.CharUsed ? QStringLiteral("C") : QStringLiteral("B");
        // Length counts bytes while CharLength counts characters: VARCHAR2(30 CHAR) gets 30 * 4 =
        // 120. The national test comes second so that it wins when both flags are set, giving 60
        // for 30 characters.
        if (t.CharUsed) d.Length = t.CharLength * 4;
        if (t.National) d.Length = t.CharLength * 2;
    } else if (t.TypeCode == OraType::NUMBER) {
        // FLOAT shows a precision and no scale, NUMBER(7,2) shows both, and INT or SMALLINT
        // without a precision shows only scale 0. A scale of -127 marks a bare NUMBER, whose
        // precision and scale both stay unset; MetaColumn uses the same mark.
        if (t.TypeName == QLatin1String("FLOAT")) d.Precision = t.Precision;
        else if (t.Precision > 0) { d.Precision = t.Precision; d.Scale = t.Scale; }
        else if (declared.toUpper().startsWith(QLatin1String("INT")) || declared.toUpper().startsWith(QLatin1String("SMALLINT"))) d.Scale = 0;
        else if (t.Scale != -127) d.Scale = t.Scale;
    } else if (t.TypeCode == OraType::LONG || t.TypeCode == OraType::LONG_RAW) {
        // Replaces the size copied above, since a LONG has no declared length.
        d.Length = 0;
    }
    return d;
}


// Ranges are half open and leave out the comma. "a NUMBER(7,2), b DATE" has ten tokens and gives
// [0,7) and [8,10), the comma in (7,2) being at depth 1. An empty list or a doubled comma yields
// an empty range, which ReadColumnsAndConstraints rejects.
std::vector<std::pair<int, int>> ListElements(const TToks& toks, int from, int to)
{
    std::vector<std::pair<int, int>> out;
    int depth = 0, start = from;
    for (int k = from; k < to; ++k) {
        if (toks[k].Kind != TTokKind::Symbol) continue;
        if (toks[k].Text == QLatin1String("(")) ++depth;
        else if (toks[k].Text == QLatin1String(")")) --depth;
        else if (depth == 0 && toks[k].Text == QLatin1String(",")) { out.push_back({start, k}); start = k + 1; }
    }
    out.push_back({start, to});
    return out;
}

// PRIMARY and FOREIGN count only with KEY after them, so a column that merely has such a name is
// still read as a column.
bool AtTableConstraint(const TCur& k)
{
    return k.At("CONSTRAINT") || (k.At("PRIMARY") && k.At("KEY", 1)) || k.At("UNIQUE") || (k.At("FOREIGN") && k.At("KEY", 1)) || k.At("CHECK");
}

namespace {

// Constraint states and index clauses after a constraint.
void ReadStates(TCur& k, TConstraintDef& def)
{
    // States may come in any order and a later one overrides an earlier one. The loop ends at the
    // first token it does not know and leaves it to the caller.
    for (;;) {
        if (k.Eat("ENABLE")) { def.Enabled = true; continue; }
        // DISABLE also turns validation off, but a VALIDATE after it turns it on again, so DISABLE
        // VALIDATE ends with Enabled false and Validate true.
        if (k.Eat("DISABLE")) { def.Enabled = false; def.Validate = false; continue; }
        if (k.Eat("VALIDATE")) { def.Validate = true; continue; }
        if (k.Eat("NOVALIDATE")) { def.Validate = false; continue; }
        if (k.At("RELY") || k.At("NORELY")) { def.Rely = k.Cur().Upper; ++k.I; continue; }
        if (k.Eat("DEFERRABLE")) { def.Deferrable = true; continue; }
        // Both words are tested before the cursor moves; eating NOT alone would break a NOT NULL
        // that follows, as in UNIQUE NOT NULL.
        if (k.At("NOT") && k.At("DEFERRABLE", 1)) { k.I += 2; def.Deferrable = false; continue; }
        if (k.Eat("INITIALLY")) {
            if (k.Eat("DEFERRED")) def.Deferred = true;
            else k.Expect("IMMEDIATE", QStringLiteral("ORA-00905: missing keyword"));
            continue;
        }
        if (k.At("USING") && k.At("INDEX", 1)) {
            k.I += 2;
            if (k.Sym("(")) {
                // USING INDEX (CREATE [UNIQUE] INDEX [owner.]name ON ...): the key's own index under that name.
                const int e = k.Close();
                if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                // A second cursor on the same tokens reads no further than the index name. The
                // main cursor then jumps past the closing parenthesis, so the owner and the ON
                // part are not kept, and a parenthesis without CREATE is skipped whole.
                TCur in{k.T, k.I + 1};
                if (in.Eat("CREATE")) {
                    in.Eat("UNIQUE");
                    in.Expect("INDEX", QStringLiteral("ORA-00901: invalid CREATE command"));
                    QString owner;
                    in.Qualified(owner, def.NewIndex, QString(), QStringLiteral("ORA-00953: missing or invalid index name"));
                }
                k.I = e + 1;
                continue;
            }
            // A name that is not a plain word cannot be a keyword, so it is taken without looking
            // at the lists below.
            if (!k.End() && k.Cur().IsName() && !k.Cur().IsWord()) def.UsingIndex = k.Name();
            else if (!k.End() && k.Cur().IsWord()) {
                // An index name, unless the words are storage clauses.
                static const QSet<QString> storage = {QStringLiteral("TABLESPACE"), QStringLiteral("PCTFREE"), QStringLiteral("INITRANS"),
                                                      QStringLiteral("MAXTRANS"), QStringLiteral("STORAGE"), QStringLiteral("LOGGING"),
                                                      QStringLiteral("NOLOGGING"), QStringLiteral("COMPUTE"), QStringLiteral("COMPRESS"),
                                                      QStringLiteral("NOCOMPRESS"), QStringLiteral("LOCAL"), QStringLiteral("GLOBAL"),
                                                      QStringLiteral("ONLINE"), QStringLiteral("SORT"), QStringLiteral("NOSORT"),
                                                      QStringLiteral("REVERSE"), QStringLiteral("VISIBLE"), QStringLiteral("INVISIBLE"),
                                                      QStringLiteral("PARALLEL"), QStringLiteral("NOPARALLEL")};
                // Without this test USING INDEX TABLESPACE X would record an index called
                // TABLESPACE.
                if (!storage.contains(k.Cur().Upper) && !ConstraintStarts().contains(k.Cur().Upper)
                    && !k.At("ENABLE") && !k.At("DISABLE") && !k.At("VALIDATE") && !k.At("NOVALIDATE")) {
                    QString owner, name;
                    k.Qualified(owner, name, QString());
                    def.UsingIndex = name;
                }
            }
            // Skips storage clauses up to a state the outer loop handles, the next constraint or
            // the end of the element. Parentheses are jumped whole, so what STORAGE (...) holds
            // cannot stop the loop; one that is never closed moves the cursor by a single token,
            // which keeps the loop going forward.
            while (!k.End() && !k.Sym(",") && !k.Sym(")") && !(k.Cur().IsWord() && ConstraintStarts().contains(k.Cur().Upper))
                   && !k.At("ENABLE") && !k.At("DISABLE") && !k.At("VALIDATE") && !k.At("NOVALIDATE") && !k.At("DEFERRABLE")
                   && !k.At("INITIALLY") && !k.At("RELY") && !k.At("NORELY") && !k.At("EXCEPTIONS")) {
                if (k.Sym("(")) { const int e = k.Close(); k.I = e < 0 ? k.I + 1 : e + 1; }
                else ++k.I;
            }
            continue;
        }
        if (k.At("EXCEPTIONS")) NotSupported(QStringLiteral("EXCEPTIONS INTO"));
        break;
    }
}

} // namespace

// An empty column means a clause of the table: keys must then list their columns, and NOT NULL or
// a bare REFERENCES is an error. The definition is reset first, so it holds nothing from an
// earlier use even when the result is false.
bool ReadConstraint(TCur& k, const QString& text, const QString& column, TConstraintDef& def)
{
    const int start = k.I;
    def = TConstraintDef();
    if (k.Eat("CONSTRAINT")) def.Name = k.Name(QStringLiteral("ORA-02438: Column check constraint cannot reference other columns"));
    // A written list wins; without one the clause applies to its own column, and a table clause
    // with neither is an error.
    auto keyColumns = [&]() {
        if (k.Sym("(")) {
            const int e = k.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            k.NamesUpTo(e, def.Columns);
        } else if (!column.isEmpty()) {
            def.Columns << column;
        } else {
            Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        }
    };
    if (k.At("NOT") && k.At("NULL", 1)) {
        k.I += 2;
        if (column.isEmpty()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
        def.Type = QStringLiteral("C");
        def.NotNull = true;
        // NOT NULL is kept as a check of type C with a condition made up here, such as "QTY" IS
        // NOT NULL for QTY. The NotNull flag tells it from a written CHECK.
        def.Condition = QStringLiteral("\"%1\" IS NOT NULL").arg(column);
        def.Columns << column;
    } else if (k.At("PRIMARY") && k.At("KEY", 1)) {
        k.I += 2;
        def.Type = QStringLiteral("P");
        keyColumns();
    } else if (k.At("UNIQUE")) {
        ++k.I;
        def.Type = QStringLiteral("U");
        keyColumns();
    } else if (k.At("FOREIGN") || k.At("REFERENCES")) {
        def.Type = QStringLiteral("R");
        // FOREIGN KEY brings its own column list, while a bare REFERENCES takes the column it is
        // written on. From REFERENCES on, both forms are read alike.
        if (k.Eat("FOREIGN")) {
            k.Expect("KEY", QStringLiteral("ORA-00905: missing keyword"));
            if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
            const int e = k.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            k.NamesUpTo(e, def.Columns);
        } else {
            if (column.isEmpty()) Ora(QStringLiteral("ORA-00905: missing keyword"));
            def.Columns << column;
        }
        k.Expect("REFERENCES", QStringLiteral("ORA-00905: missing keyword"));
        // The empty default owner leaves RefOwner empty when none is written, and RefColumns stays
        // empty without a list, so the caller can tell both from written names.
        k.Qualified(def.RefOwner, def.RefTable, QString());
        if (k.Sym("(")) {
            const int e = k.Close();
            if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            k.NamesUpTo(e, def.RefColumns);
        }
        def.DeleteRule = QStringLiteral("NO ACTION");
        if (k.At("ON") && k.At("DELETE", 1)) {
            k.I += 2;
            if (k.Eat("CASCADE")) def.DeleteRule = QStringLiteral("CASCADE");
            else if (k.Eat("SET")) { k.Expect("NULL", QStringLiteral("ORA-00905: missing keyword")); def.DeleteRule = QStringLiteral("SET NULL"); }
            else Ora(QStringLiteral("ORA-00905: missing keyword"));
        }
    } else if (k.At("CHECK")) {
        ++k.I;
        if (!k.Sym("(")) Ora(QStringLiteral("ORA-00906: missing left parenthesis"));
        const int e = k.Close();
        if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
        def.Type = QStringLiteral("C");
        // The text lies between the parentheses and leaves them out: CHECK (qty > 0) keeps "qty >
        // 0".
        def.Condition = Original(text, k.T, k.I + 1, e);
        // An inline check lists just the column it stands on; columns named in a table check's
        // condition are not collected.
        if (!column.isEmpty()) def.Columns << column;
        k.I = e + 1;
    } else {
        // A CONSTRAINT name may have been eaten by now, and going back to the start returns it as
        // well.
        k.I = start;
        return false;
    }
    ReadStates(k, def);
    return true;
}

// Reads until the cursor's tokens run out, so they must end where the column ends. Clauses after
// the type may come in any order, each pass taking one, and a word that starts no known clause is
// an error.
TColumnDef ReadColumn(TCur& k, const QString& text, std::vector<TConstraintDef>& constraints)
{
    TColumnDef col;
    col.Name = k.Name(QStringLiteral("ORA-00904: invalid identifier"));
    col.TypeText = ReadType(k);
    col.Type = ColumnOfType(col.Name, col.TypeText);
    while (!k.End()) {
        if (k.Eat("DEFAULT")) {
            if (k.At("ON") && k.At("NULL", 1)) { k.I += 2; col.DefaultOnNull = true; }
            const int start = k.I;
            // The expression ends at a constraint word outside parentheses, but not at its first
            // token. DEFAULT 0 NOT NULL therefore gives "0", and in DEFAULT NULL NOT NULL the
            // first NULL is the value and NOT ends it.
            int depth = 0;
            while (!k.End()) {
                if (k.Sym("(")) ++depth;
                else if (k.Sym(")")) --depth;
                else if (depth == 0 && k.Cur().IsWord() && k.I > start
                         && (ConstraintStarts().contains(k.Cur().Upper) || k.Cur().Upper == QLatin1String("ENABLE")))
                    break;
                ++k.I;
            }
            if (k.I == start) Ora(QStringLiteral("ORA-00936: missing expression"));
            col.DefaultText = Original(text, k.T, start, k.I);
            continue;
        }
        if (k.Eat("GENERATED")) {
            if (k.Eat("ALWAYS")) col.Identity = QStringLiteral("ALWAYS");
            else if (k.Eat("BY")) {
                k.Expect("DEFAULT", QStringLiteral("ORA-00905: missing keyword"));
                col.Identity = QStringLiteral("BY DEFAULT");
                if (k.At("ON") && k.At("NULL", 1)) { k.I += 2; col.DefaultOnNull = true; }
            }
            // Tested before AS is expected, because virtual and identity columns both begin with
            // GENERATED ALWAYS AS and differ only in what follows.
            if (k.At("AS") && k.Sym("(", 1)) NotSupported(QStringLiteral("virtual columns (GENERATED ALWAYS AS (expression))"));
            k.Expect("AS", QStringLiteral("ORA-00905: missing keyword"));
            k.Expect("IDENTITY", QStringLiteral("ORA-00905: missing keyword"));
            // GENERATED AS IDENTITY with neither ALWAYS nor BY DEFAULT counts as ALWAYS.
            if (col.Identity.isEmpty()) col.Identity = QStringLiteral("ALWAYS");
            if (k.Sym("(")) {
                const int e = k.Close();
                if (e < 0) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
                col.IdentityOptions = JoinTokens(k.T, k.I + 1, e);
                k.I = e + 1;
            }
            col.NotNull = true;
            continue;
        }
        if (k.At("AS") && k.Sym("(", 1)) NotSupported(QStringLiteral("virtual columns (AS (expression))"));
        // Accepted without effect on the result, as are COLLATE with its name and a bare NULL
        // below.
        if (k.Eat("SORT") || k.Eat("VISIBLE") || k.Eat("ENABLE")) continue;
        if (k.At("INVISIBLE")) NotSupported(QStringLiteral("invisible columns"));
        if (k.At("ENCRYPT")) NotSupported(QStringLiteral("encrypted columns"));
        if (k.At("COLLATE")) { k.I += 2; continue; }
        // Has to come before ReadConstraint, which knows NULL only after NOT and would return
        // false, ending in the error below.
        if (k.At("NULL")) { ++k.I; continue; }
        TConstraintDef def;
        if (ReadConstraint(k, text, col.Name, def)) {
            // NOT NULL DISABLE leaves the column nullable, though the constraint itself is still
            // recorded.
            if (def.NotNull) {
                col.NotNull = def.Enabled;
            }
            if (def.Type == QLatin1String("P") && def.Enabled) col.NotNull = true;
            constraints.push_back(def);
            continue;
        }
        Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
    }
    // Checked after the loop because the two clauses can come in either order.
    if (!col.Identity.isEmpty() && !col.DefaultText.isEmpty()) Ora(QStringLiteral("ORA-30614: cannot have a DEFAULT value on an identity column"));
    if (col.DefaultOnNull) col.NotNull = true;
    return col;
}

void ReadColumnsAndConstraints(const TToks& toks, int from, int to, const QString& text, std::vector<TColumnDef>& columns,
                               std::vector<TConstraintDef>& constraints)
{
    for (const auto& [a, b] : ListElements(toks, from, to)) {
        // Copies the tokens from the very first one up to the element's end instead of cutting out
        // the element, so a and the other indexes stay valid and End() stops the readers at its
        // last token. The cursor holds a reference to this copy, which must outlive it.
        TToks part(toks.begin(), toks.begin() + b);
        TCur k{part, a};
        if (k.End()) Ora(QStringLiteral("ORA-00904: invalid identifier"));
        if (AtTableConstraint(k)) {
            TConstraintDef def;
            // A table constraint must use up its whole element; tokens left over are a syntax
            // error.
            if (!ReadConstraint(k, text, QString(), def) || !k.End()) Ora(QStringLiteral("ORA-00907: missing right parenthesis"));
            constraints.push_back(def);
            continue;
        }
        columns.push_back(ReadColumn(k, text, constraints));
    }
}

} // namespace dac::standin::ddl
