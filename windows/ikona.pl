#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs PNG images into one Windows .ico, each kept as PNG (Windows Vista and later read
# them so): ikona.pl OUT.ico IN.png...
#
# Windows shows an icon's PNG frame only as 8-bit RGBA; any other PNG (16 bits a channel, a
# palette, grey, no alpha) is written anew in that form, pixel for pixel.
use strict;
use warnings;
use Compress::Zlib qw(compress uncompress crc32);

# A PNG chunk of type $typ with $dane.
sub kawalek {
    my ($typ, $dane) = @_;
    return pack('N', length $dane) . $typ . $dane . pack('N', crc32($typ . $dane));
}

# The filtered scanlines undone: $wiersze rows of $dlugosc bytes, $bpp bytes a pixel.
sub odfiltruj {
    my ($dane, $wiersze, $dlugosc, $bpp, $plik) = @_;
    my @wynik;
    my @poprzedni = (0) x $dlugosc;
    for my $w (0 .. $wiersze - 1) {
        my $filtr = ord substr($dane, $w * ($dlugosc + 1), 1);
        my @b = unpack('C*', substr($dane, $w * ($dlugosc + 1) + 1, $dlugosc));
        die "$plik: obraz jest ucięty\n" unless @b == $dlugosc;
        for my $i (0 .. $dlugosc - 1) {
            my $a = $i >= $bpp ? $b[$i - $bpp] : 0;
            my $g = $poprzedni[$i];
            my $c = $i >= $bpp ? $poprzedni[$i - $bpp] : 0;
            my $p;
            if ($filtr == 0) { $p = 0 }
            elsif ($filtr == 1) { $p = $a }
            elsif ($filtr == 2) { $p = $g }
            elsif ($filtr == 3) { $p = int(($a + $g) / 2) }
            elsif ($filtr == 4) {
                my $q = $a + $g - $c;
                my ($pa, $pb, $pc) = (abs($q - $a), abs($q - $g), abs($q - $c));
                $p = $pa <= $pb && $pa <= $pc ? $a : $pb <= $pc ? $g : $c;
            }
            else { die "$plik: nieznany filtr PNG $filtr\n" }
            $b[$i] = ($b[$i] + $p) & 0xFF;
        }
        push @wynik, [@b];
        @poprzedni = @b;
    }
    return @wynik;
}

# The PNG $png, of the file $plik, as 8-bit RGBA.
sub rgba8 {
    my ($png, $plik) = @_;
    my ($szerokosc, $wysokosc, $glebia, $typ, $kompresja, $filtry, $przeplot) = unpack('NNCCCCC', substr($png, 16, 13));
    return $png if $glebia == 8 && $typ == 6;
    die "$plik: obraz z przeplotem (zapisz go bez przeplotu)\n" if $przeplot;
    my %kanaly = (0 => 1, 2 => 3, 3 => 1, 4 => 2, 6 => 4);
    die "$plik: nieznany rodzaj PNG $typ\n" unless exists $kanaly{$typ};
    my ($idat, $paleta, $trns) = ('', '', undef);
    for (my $poz = 8; $poz + 8 <= length $png;) {
        my ($dlugosc, $nazwa) = unpack('Na4', substr($png, $poz, 8));
        my $dane = substr($png, $poz + 8, $dlugosc);
        $idat .= $dane if $nazwa eq 'IDAT';
        $paleta = $dane if $nazwa eq 'PLTE';
        $trns = $dane if $nazwa eq 'tRNS';
        $poz += 12 + $dlugosc;
    }
    my $surowe = uncompress($idat);
    die "$plik: uszkodzone dane obrazu\n" unless defined $surowe;
    my $bity = $kanaly{$typ} * $glebia;
    my $dlugoscWiersza = int(($szerokosc * $bity + 7) / 8);
    my $bpp = $bity >= 8 ? $bity / 8 : 1;
    my $maks = (1 << $glebia) - 1;
    my $wynik = '';
    for my $wiersz (odfiltruj($surowe, $wysokosc, $dlugoscWiersza, $bpp, $plik)) {
        # The row's samples, each as stored.
        my @probki;
        if ($glebia == 16) {
            @probki = unpack('n*', pack('C*', @$wiersz));
        } elsif ($glebia == 8) {
            @probki = @$wiersz;
        } else {
            for my $bajt (@$wiersz) {
                for (my $przesuniecie = 8 - $glebia; $przesuniecie >= 0; $przesuniecie -= $glebia) {
                    push @probki, ($bajt >> $przesuniecie) & $maks;
                }
            }
        }
        $wynik .= "\0";
        for my $x (0 .. $szerokosc - 1) {
            my @p = @probki[$x * $kanaly{$typ} .. ($x + 1) * $kanaly{$typ} - 1];
            my @rgba;
            if ($typ == 3) {
                die "$plik: indeks $p[0] poza paletą\n" if 3 * $p[0] + 3 > length $paleta;
                @rgba = (unpack('C3', substr($paleta, 3 * $p[0], 3)),
                         defined $trns && $p[0] < length $trns ? ord substr($trns, $p[0], 1) : 255);
            } else {
                my $klucz = defined $trns && ($typ == 0 || $typ == 2) && join(',', unpack('n*', $trns)) eq join(',', @p);
                my @wartosci = map { int($_ * 255 / $maks + 0.5) } @p;
                @wartosci = (@wartosci[0, 0, 0], @wartosci[1 .. $#wartosci]) if $typ == 0 || $typ == 4;
                push @wartosci, $klucz ? 0 : 255 if $typ == 0 || $typ == 2;
                @rgba = @wartosci;
            }
            $wynik .= pack('C4', @rgba);
        }
    }
    return "\x89PNG\r\n\x1a\n"
        . kawalek('IHDR', pack('NNCCCCC', $szerokosc, $wysokosc, 8, 6, 0, 0, 0))
        . kawalek('IDAT', compress($wynik, 9))
        . kawalek('IEND', '');
}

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
    push @dane, [$szerokosc, $wysokosc, rgba8($png, $plik)];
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
