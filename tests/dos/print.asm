; A .COM that prints two known lines and its command tail in brackets
; (TAIL=[...]) through DOS, then ends with return code 7: what it leaves on
; the screen is to be seen on the shell's.
org 100h
        mov ah, 9
        mov dx, lines
        int 21h
        mov si, 81h
        xor cx, cx
        mov cl, [80h]
.next:  jcxz .done
        lodsb
        mov dl, al
        mov ah, 2
        int 21h
        dec cx
        jmp .next
.done:  mov ah, 9
        mov dx, close
        int 21h
        mov ax, 4C07h
        int 21h

lines   db 'FIRST LINE OF PRINTX', 13, 10, 'SECOND LINE OF PRINTX', 13, 10, 'TAIL=[$'
close   db ']', 13, 10, '$'
