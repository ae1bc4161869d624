// The builders of the tables kept in the area sources (one source per area of
// master data, terminals, absences, accounts, time models and bookings); the
// part lists of "Base" and "PZE" name them.
#pragma once

#include "schema/table_def.h"

namespace kalvex::schema::tables {

// wage_calendar_tables.cpp
TableDef tbl_bkal();
TableDef tbl_bkal_entry();
TableDef tbl_la_job();
TableDef tbl_lohnart();
TableDef tbl_lohnart_grp();
TableDef tbl_stamm_abrkr();
TableDef tbl_stamm_fstufe();
TableDef tbl_stamm_gehtgr();
TableDef tbl_stamm_job_skill();
TableDef tbl_stamm_jobdescr();
TableDef tbl_stamm_kst();
TableDef tbl_stamm_lagrp();
TableDef tbl_stamm_location();
TableDef tbl_stamm_workplace();
TableDef tbl_stamm_skill();

// terminal_tables.cpp
TableDef tbl_biint_field();
TableDef tbl_mit_device();
TableDef tbl_signals();
TableDef tbl_stamm_device();
TableDef tbl_stamm_mitgrp_device();
TableDef tbl_stamm_subdevice();
TableDef tbl_stamm_zeitzone();
TableDef tbl_txtexp();
TableDef tbl_txtexp_field();
TableDef tbl_txtimp();
TableDef tbl_txtimp_field();
TableDef tbl_user_reports();

// absence_tables.cpp
TableDef tbl_abw_ess();
TableDef tbl_abwesenheit();
TableDef tbl_abw_change();
TableDef tbl_ausn_ess();
TableDef tbl_ausnahme();
TableDef tbl_dienst();
TableDef tbl_einsatz();

// account_tables.cpp
TableDef tbl_bewprof_entry();
TableDef tbl_bewprofil();
TableDef tbl_mar();
TableDef tbl_mar_dcnt();
TableDef tbl_mar_ukto();
TableDef tbl_mar_zkto();
TableDef tbl_mit_dcnt();
TableDef tbl_mit_profile();
TableDef tbl_mit_ukto();
TableDef tbl_mit_zkto();

// time_model_tables.cpp
TableDef tbl_pausprof_entry();
TableDef tbl_pausprofil();
TableDef tbl_schichtplan();
TableDef tbl_sp_woche();
TableDef tbl_tagprofil();
TableDef tbl_wochprofil();
TableDef tbl_zeitprof_entry();
TableDef tbl_zeitprofil();
TableDef tbl_zmsimple();
TableDef tbl_zmsimple_entry();

// booking_tables.cpp
TableDef tbl_pze_rawdata();
TableDef tbl_stamm_dcntdescr();
TableDef tbl_stamm_fehlgr();
TableDef tbl_stamm_ukto();
TableDef tbl_stamm_zkto();
TableDef tbl_zeit_pze();
TableDef tbl_zeit_pze_change();
TableDef tbl_zeit_pze_ess();
TableDef tbl_zeit_unknown();

}  // namespace kalvex::schema::tables
