#!/usr/bin/perl
# Counts numbered design names used as C++ identifiers (a widget-class word
# followed by a number, with or without an event suffix: Edit7, BitBtn2Click,
# N13, Label4, ...) outside string literals and comments; core/ui/windowids.h
# is left out. SHOW=1 lists every use as file:line:name.
#   perl scripts/design_names.pl $(git ls-files '*.cpp' '*.h')
use strict; my %c; my $total=0;
for my $f (@ARGV) {
  next if $f =~ m{core/ui/windowids\.h$};
  open my $fh, '<', $f or next; local $/; my $s = <$fh>;
  # strip comments and strings
  $s =~ s{//[^\n]*|/\*.*?\*/|R"\((.*?)\)"|"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'}{ my $m=$&; $m=~s/[^\n]//g; $m }gse;
  my $ln=0;
  for my $line (split /\n/, $s, -1) { $ln++;
    while ($line =~ /\b((?:Edit|BitBtn|Label|ComboBox|CheckBox|Memo|ListView|DateTimePicker|SpeedButton|RadioButton|GroupBox|Panel|Image|N)\d+\w*)\b/g) { $c{$1}++; $total++; print "$f:$ln:$1\n" if $ENV{SHOW}; }
  }
}
printf "%6d %s\n", $c{$_}, $_ for sort { $c{$b} <=> $c{$a} } keys %c;
print "TOTAL $total\n";
