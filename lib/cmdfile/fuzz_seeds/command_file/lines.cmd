// comment
SALE;ARTICOLO;1000;;;;;

PAYMENT;;Contati;;;;
FISCALCLOSE
no separators at all
LONE LF;x
