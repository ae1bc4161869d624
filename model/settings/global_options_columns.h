// The columns of the global options record, listed once for reader, insert and
// tests (see settings_columns.h for the walkers).
#pragma once

#include "model/settings/global_options.h"

namespace kalvex {

// Opt_23 and Opt_24 go through w.Minutes: hours in the table, minutes in
// the record.
template <class S, class W>
void VisitGlobalOptionsColumns(S& s, W& w) {
  // Each line must name the column and the field with the same number; nothing else ties them
  // together. The reader passes a changeable record and the insert a const one, so this body may
  // only hand fields on to the walker.
  w.Bool("Opt_01", s.Opt_01);
  w.Bool("Opt_02", s.Opt_02);
  w.Bool("Opt_03", s.Opt_03);
  w.Bool("Opt_04", s.Opt_04);
  w.Bool("Opt_05", s.Opt_05);
  w.Bool("Opt_06", s.Opt_06);
  w.Bool("Opt_07", s.Opt_07);
  w.Bool("Opt_08", s.Opt_08);
  w.Bool("Opt_09", s.Opt_09);
  w.Bool("Opt_10", s.Opt_10);
  w.Bool("Opt_11", s.Opt_11);
  w.Bool("Opt_12", s.Opt_12);
  w.Bool("Opt_13", s.Opt_13);
  w.Bool("Opt_14", s.Opt_14);
  w.Bool("Opt_15", s.Opt_15);
  w.Bool("Opt_16", s.Opt_16);
  w.Bool("Opt_17", s.Opt_17);
  w.Bool("Opt_18", s.Opt_18);
  w.Bool("Opt_19", s.Opt_19);
  w.Bool("Opt_20", s.Opt_20);
  w.Bool("Opt_21", s.Opt_21);
  w.Bool("Opt_22", s.Opt_22);
  // A walker used here must offer Minutes besides Bool and Unsigned; global_options.cpp adds it to
  // both of its walkers.
  w.Minutes("Opt_23", s.Opt_23);
  w.Minutes("Opt_24", s.Opt_24);
  w.Bool("Opt_25", s.Opt_25);
  w.Bool("Opt_26", s.Opt_26);
  w.Bool("Opt_27", s.Opt_27);
  w.Bool("Opt_28", s.Opt_28);
  w.Bool("Opt_29", s.Opt_29);
  w.Bool("Opt_30", s.Opt_30);
  w.Bool("Opt_31", s.Opt_31);
  w.Bool("Opt_32", s.Opt_32);
  w.Bool("Opt_33", s.Opt_33);
  // Follows the order of the record's fields, not the numbers; InsertGlobalOptions sorts the
  // columns afterwards.
  w.Bool("Opt_89", s.Opt_89);
  w.Bool("Opt_34", s.Opt_34);
  w.Bool("Opt_35", s.Opt_35);
  w.Bool("Opt_36", s.Opt_36);
  w.Bool("Opt_37", s.Opt_37);
  w.Bool("Opt_38", s.Opt_38);
  w.Bool("Opt_39", s.Opt_39);
  w.Bool("Opt_40", s.Opt_40);
  w.Bool("Opt_41", s.Opt_41);
  w.Bool("Opt_42", s.Opt_42);
  w.Bool("Opt_43", s.Opt_43);
  w.Bool("Opt_44", s.Opt_44);
  w.Bool("Opt_45", s.Opt_45);
  w.Bool("Opt_46", s.Opt_46);
  w.Bool("Opt_47", s.Opt_47);
  w.Bool("Opt_48", s.Opt_48);
  w.Bool("Opt_49", s.Opt_49);
  w.Bool("Opt_50", s.Opt_50);
  w.Bool("Opt_51", s.Opt_51);
  // The one number among the flags. The field is a single byte, so it holds 0 to 255.
  w.Unsigned("Opt_52", s.Opt_52);
  // Opt_77 to Opt_85, with Opt_87 among them, come before Opt_53, again as in the record.
  w.Bool("Opt_77", s.Opt_77);
  w.Bool("Opt_87", s.Opt_87);
  w.Bool("Opt_78", s.Opt_78);
  w.Bool("Opt_79", s.Opt_79);
  w.Bool("Opt_80", s.Opt_80);
  w.Bool("Opt_81", s.Opt_81);
  w.Bool("Opt_82", s.Opt_82);
  w.Bool("Opt_83", s.Opt_83);
  w.Bool("Opt_84", s.Opt_84);
  w.Bool("Opt_85", s.Opt_85);
  w.Bool("Opt_53", s.Opt_53);
  w.Bool("Opt_54", s.Opt_54);
  w.Bool("Opt_55", s.Opt_55);
  w.Bool("Opt_56", s.Opt_56);
  w.Bool("Opt_57", s.Opt_57);
  w.Bool("Opt_58", s.Opt_58);
  w.Bool("Opt_59", s.Opt_59);
  w.Bool("Opt_60", s.Opt_60);
  w.Bool("Opt_61", s.Opt_61);
  w.Bool("Opt_62", s.Opt_62);
  w.Bool("Opt_63", s.Opt_63);
  w.Bool("Opt_64", s.Opt_64);
  w.Bool("Opt_65", s.Opt_65);
  w.Bool("Opt_66", s.Opt_66);
  w.Bool("Opt_67", s.Opt_67);
  w.Bool("Opt_68", s.Opt_68);
  w.Bool("Opt_69", s.Opt_69);
  w.Bool("Opt_70", s.Opt_70);
  w.Bool("Opt_71", s.Opt_71);
  w.Bool("Opt_72", s.Opt_72);
  w.Bool("Opt_73", s.Opt_73);
  w.Bool("Opt_74", s.Opt_74);
  w.Bool("Opt_75", s.Opt_75);
  w.Bool("Opt_76", s.Opt_76);
  w.Bool("Opt_86", s.Opt_86);
  // With this line Opt_01 to Opt_89 have each been visited once. A new switch needs a field and a
  // line here; if it takes over a reserved number, that number must also leave the constant loops
  // in InsertGlobalOptions.
  w.Bool("Opt_88", s.Opt_88);
}

}  // namespace kalvex
