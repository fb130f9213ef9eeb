#!/usr/bin/perl
# Calls MnGetQuotes(1) with SOAP::Lite and prints one tab-separated line per
# quote: id, bid, ask. Usage: soaplite-client.pl ENDPOINT NAMESPACE
use strict;
use warnings;
use SOAP::Lite;

my ($endpoint, $namespace) = @ARGV;
die "usage: $0 ENDPOINT NAMESPACE\n" unless $namespace;

my $soap = SOAP::Lite->proxy($endpoint)->uri($namespace)
    ->on_action(sub { qq("$namespace$_[1]") });
my $result = $soap->call(SOAP::Data->name('MnGetQuotes')->uri($namespace)
                         => SOAP::Data->name('_MnClassID')->type('int')->value(1));
die 'fault: ' . $result->faultstring . "\n" if $result->fault;
my $quotes = $result->result;
die "no array\n" unless ref $quotes eq 'ARRAY';
for my $q (@$quotes) {
    print join("\t", $q->{MnInstrumentid}, $q->{MnBid}, $q->{MnAsk}), "\n";
}
