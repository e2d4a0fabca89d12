#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs PNG images into one Windows .ico, each kept as PNG (Windows Vista and later read
# them so): ikona.pl OUT.ico IN.png...
use strict;
use warnings;

my ($wyjscie, @obrazy) = @ARGV;
die "użycie: ikona.pl WYJSCIE.ico OBRAZ.png...\n" unless $wyjscie && @obrazy;
my @dane;
for my $plik (@obrazy) {
    open(my $we, '<:raw', $plik) or die "$plik: $!\n";
    local $/;
    my $png = <$we>;
    close($we);
    die "$plik: to nie jest PNG\n" unless substr($png, 0, 8) eq "\x89PNG\r\n\x1a\n" && substr($png, 12, 4) eq 'IHDR';
    my ($szerokosc, $wysokosc) = unpack('NN', substr($png, 16, 8));
    die "$plik: ikona ma najwyżej 256 pikseli\n" if $szerokosc > 256 || $wysokosc > 256;
    push @dane, [$szerokosc, $wysokosc, $png];
}
my $naglowek = pack('vvv', 0, 1, scalar @dane);
my $pozycja = 6 + 16 * @dane;
my ($katalog, $obrazy) = ('', '');
for my $d (@dane) {
    my ($s, $w, $png) = @$d;
    # Width and height 0 mean 256; 32 bits a pixel.
    $katalog .= pack('CCCCvvVV', $s % 256, $w % 256, 0, 0, 1, 32, length $png, $pozycja);
    $obrazy .= $png;
    $pozycja += length $png;
}
open(my $wy, '>:raw', $wyjscie) or die "$wyjscie: $!\n";
print $wy $naglowek, $katalog, $obrazy;
close($wy) or die "$wyjscie: $!\n";
