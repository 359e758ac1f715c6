;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;
;File di scambio generato dalla procedura VEZUD - XML Parsing
;File di Origine: @COMMANDFILE@
;Creato il      : @DATE@
;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;
CONFIG;1
FISCALOPEN
SALE;CAFFè 'ESPRESSO';120;1;;;;
SALE;CORNETTO;95;2;OFFERTA Õ 0,95;;;
DISCOUNT;15; 
SUBTOTAL
PAYMENT;200;1;;;;
FISCALCLOSE
OPENDRAWER;1;
SHOWCLIENT;GRAZIE;ARRIVEDERCI;
DATEREPORT;01022009;28022009;
PRESETTING;1;;X;;;;
