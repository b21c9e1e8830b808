/* The grammar of the script language's code section. Every rule builds its
   node after the nodes of its parts; the start rule hands the root to the
   code generator. The one conflict is the dangling "else", which binds to the
   nearest "if" by shifting. There is no error recovery: the first token no
   rule accepts ends the parse. */

%code requires {
#include "Cog/veskCogYACC.h"
}

%code {
#include "Cog/veskCogParse.h"

#define YYMAXDEPTH 300
#define YYINITDEPTH 300

namespace {

int cogyylex(COGYYSTYPE* value) {
    tCogTokenValue token;
    int kind = veskCogYACC_Lex(&token);
    value->i = token.i;
    value->f = token.f;
    value->v[0] = token.v[0];
    value->v[1] = token.v[1];
    value->v[2] = token.v[2];
    return kind;
}

void cogyyerror(const char* message);

int32_t seq(int32_t a, int32_t b) {
    return veskCogParse_NewNode(a, b, 0, 0);
}

tCogNode* at(int32_t node) {
    return veskCogParse_Node(node);
}

} // namespace
}

%define api.pure full
%define api.prefix {cogyy}
%define api.value.type {struct { int32_t i; float f; float v[3]; }}
%expect 1

%token IDENTIFIER 258 INTCONST 259 FLOATCONST 260 STRINGCONST 261 VECTORCONST 262
%token IF 263 ELSE 264 WHILE 265 DO 266 FOR 267 GOTO 268 CALL 269 RETURN 270
%token BREAK 271 CONTINUE 272 ANDAND 273 OROR 274 LE 275 GE 276 EQ 277 NE 278
%token TOKERROR 279

%%

code
    : statement_list { veskCogParse_SetRoot($1.i); }
    ;

statement_list
    : statement
    | statement_list statement { $$.i = seq($1.i, $2.i); }
    ;

statement
    : IDENTIFIER ':' statement {
          $$.i = seq($3.i, -1);
          at($$.i)->labelBefore = veskCogParse_BindLabel($1.i);
      }
    | '{' '}' { $$.i = veskCogParse_NewLeaf(0, 0); }
    | '{' statement_list '}' { $$ = $2; }
    | ';' { $$.i = veskCogParse_NewLeaf(0, 0); }
    | expression ';' { $$ = $1; }
    | IF '(' expression ')' statement {
          int32_t e = veskCogParse_NewLabel();
          int32_t body = seq($5.i, -1);
          at(body)->labelAfter = e;
          int32_t test = veskCogParse_NewNode($3.i, -1, 26, e);
          $$.i = seq(test, body);
      }
    | IF '(' expression ')' statement ELSE statement {
          int32_t l1 = veskCogParse_NewLabel();
          int32_t l2 = veskCogParse_NewLabel();
          int32_t other = seq($7.i, -1);
          at(other)->labelBefore = l1;
          at(other)->labelAfter = l2;
          int32_t test = veskCogParse_NewNode($3.i, -1, 26, l1);
          int32_t then = veskCogParse_NewNode(test, $5.i, 28, l2);
          $$.i = seq(then, other);
      }
    | WHILE '(' expression ')' statement {
          int32_t test = veskCogParse_NewNode($3.i, -1, 26, 0);
          int32_t loop = veskCogParse_NewNode(test, $5.i, 28, 0);
          int32_t b = veskCogParse_NewLabel();
          int32_t t = veskCogParse_NewLabel();
          at(loop)->labelAfter = b;
          at(loop)->labelBefore = t;
          at(test)->operand = b;
          at(loop)->operand = t;
          $$.i = loop;
      }
    | DO statement WHILE '(' expression ')' ';' {
          int32_t t = veskCogParse_NewLabel();
          $$.i = veskCogParse_NewNode($2.i, $5.i, 27, t);
          at($$.i)->labelBefore = t;
      }
    | FOR '(' expression_statement expression_statement expression ')' statement {
          int32_t u = veskCogParse_NewLabel();
          int32_t body = seq($7.i, -1);
          at(body)->labelAfter = u;
          int32_t test = veskCogParse_NewNode($4.i, -1, 26, 0);
          int32_t t = veskCogParse_NewLabel();
          at(test)->labelBefore = t;
          int32_t loop = veskCogParse_NewNode(body, $5.i, 28, t);
          int32_t b = veskCogParse_NewLabel();
          at(loop)->labelAfter = b;
          at(test)->operand = b;
          $$.i = seq(seq($3.i, test), loop);
      }
    | GOTO IDENTIFIER ';' {
          $$.i = veskCogParse_NewLeaf(28, veskCogParse_BindLabel($2.i));
          at($$.i)->symbol = $2.i;
      }
    | CALL IDENTIFIER ';' {
          $$.i = veskCogParse_NewLeaf(31, veskCogParse_BindLabel($2.i));
          at($$.i)->symbol = $2.i;
      }
    | RETURN ';' { $$.i = veskCogParse_NewLeaf(29, 0); }
    ;

expression_statement
    : ';' { $$.i = veskCogParse_NewLeaf(0, 0); }
    | expression ';' { $$ = $1; }
    ;

expression
    : assignment
    | expression ',' assignment { $$.i = seq($1.i, $3.i); }
    ;

assignment
    : logical_or
    | unary '=' assignment { $$.i = veskCogParse_NewAssign($1.i, $3.i); }
    ;

logical_or
    : logical_and
    | logical_or OROR logical_and { $$.i = veskCogParse_NewNode($1.i, $3.i, 21, 0); }
    ;

logical_and
    : bitwise_or
    | logical_and ANDAND bitwise_or { $$.i = veskCogParse_NewNode($1.i, $3.i, 20, 0); }
    ;

bitwise_or
    : bitwise_xor
    | bitwise_or '|' bitwise_xor { $$.i = veskCogParse_NewNode($1.i, $3.i, 24, 0); }
    ;

bitwise_xor
    : bitwise_and
    | bitwise_xor '^' bitwise_and { $$.i = veskCogParse_NewNode($1.i, $3.i, 25, 0); }
    ;

bitwise_and
    : equality
    | bitwise_and '&' equality { $$.i = veskCogParse_NewNode($1.i, $3.i, 23, 0); }
    ;

equality
    : relation
    | equality EQ relation { $$.i = veskCogParse_NewNode($1.i, $3.i, 17, 0); }
    | equality NE relation { $$.i = veskCogParse_NewNode($1.i, $3.i, 22, 0); }
    ;

relation
    : additive
    | relation '<' additive { $$.i = veskCogParse_NewNode($1.i, $3.i, 16, 0); }
    | relation '>' additive { $$.i = veskCogParse_NewNode($1.i, $3.i, 15, 0); }
    | relation LE additive { $$.i = veskCogParse_NewNode($1.i, $3.i, 18, 0); }
    | relation GE additive { $$.i = veskCogParse_NewNode($1.i, $3.i, 19, 0); }
    ;

additive
    : multiplicative
    | additive '+' multiplicative { $$.i = veskCogParse_NewNode($1.i, $3.i, 8, 0); }
    | additive '-' multiplicative { $$.i = veskCogParse_NewNode($1.i, $3.i, 9, 0); }
    ;

multiplicative
    : unary
    | multiplicative '*' unary { $$.i = veskCogParse_NewNode($1.i, $3.i, 10, 0); }
    | multiplicative '/' unary { $$.i = veskCogParse_NewNode($1.i, $3.i, 11, 0); }
    | multiplicative '%' unary { $$.i = veskCogParse_NewNode($1.i, $3.i, 12, 0); }
    ;

unary
    : postfix
    | '-' unary { $$.i = seq($2.i, veskCogParse_NewLeaf(14, 0)); }
    | '!' unary { $$.i = seq($2.i, veskCogParse_NewLeaf(13, 0)); }
    ;

postfix
    : primary
    | postfix '[' expression ']' { $$.i = veskCogParse_NewNode($1.i, $3.i, 4, 0); }
    | postfix '(' ')' { $$.i = veskCogParse_NewCall(-1, $1.i); }
    | postfix '(' arguments ')' { $$.i = veskCogParse_NewCall($3.i, $1.i); }
    ;

arguments
    : assignment
    | arguments ',' assignment { $$.i = seq($1.i, $3.i); }
    ;

primary
    : IDENTIFIER { $$.i = veskCogParse_NewIdentifier($1.i); }
    | INTCONST { $$.i = veskCogParse_NewLeaf(1, $1.i); }
    | FLOATCONST {
          int32_t bits;
          static_assert(sizeof bits == sizeof $1.f);
          __builtin_memcpy(&bits, &$1.f, sizeof bits);
          $$.i = veskCogParse_NewLeaf(2, bits);
      }
    | STRINGCONST { $$.i = veskCogParse_NewLeaf(3, $1.i); }
    | VECTORCONST { $$.i = veskCogParse_NewVectorLeaf(7, $1.v[0], $1.v[1], $1.v[2]); }
    | '(' expression ')' { $$ = $2; }
    ;

%%

// The scanner's token numbers are the grammar's.
static_assert((int)IDENTIFIER == (int)COGTOK_IDENTIFIER);
static_assert((int)INTCONST == (int)COGTOK_INT);
static_assert((int)FLOATCONST == (int)COGTOK_FLOAT);
static_assert((int)STRINGCONST == (int)COGTOK_STRING);
static_assert((int)VECTORCONST == (int)COGTOK_VECTOR);
static_assert((int)IF == (int)COGTOK_IF);
static_assert((int)ELSE == (int)COGTOK_ELSE);
static_assert((int)WHILE == (int)COGTOK_WHILE);
static_assert((int)DO == (int)COGTOK_DO);
static_assert((int)FOR == (int)COGTOK_FOR);
static_assert((int)GOTO == (int)COGTOK_GOTO);
static_assert((int)CALL == (int)COGTOK_CALL);
static_assert((int)RETURN == (int)COGTOK_RETURN);
static_assert((int)BREAK == (int)COGTOK_BREAK);
static_assert((int)CONTINUE == (int)COGTOK_CONTINUE);
static_assert((int)ANDAND == (int)COGTOK_AND);
static_assert((int)OROR == (int)COGTOK_OR);
static_assert((int)LE == (int)COGTOK_LE);
static_assert((int)GE == (int)COGTOK_GE);
static_assert((int)EQ == (int)COGTOK_EQ);
static_assert((int)NE == (int)COGTOK_NE);
static_assert((int)TOKERROR == (int)COGTOK_ERROR);

namespace {

void cogyyerror(const char* message) {
    // Bison's own word for a full state stack. A token the scanner refused
    // was reported already, and only the first error of a compile counts.
    if (__builtin_strcmp(message, "memory exhausted") == 0) message = "yacc stack overflow";
    veskCogParse_Error(veskCogYACC_lineNum, message);
}

} // namespace

int veskCogYACC_Parse() {
    return cogyyparse();
}
