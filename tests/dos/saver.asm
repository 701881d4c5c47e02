; A .COM that saves as some editors do: it deletes the file its command
; tail names and makes it anew with "new content", then writes BESIDE.TXT
; in the same directory. Ends with 0, or 1 when a step fails.
org 100h
        mov si, 81h
.skip:  lodsb                   ; leading blanks
        cmp al, ' '
        je .skip
        lea dx, [si - 1]        ; the name starts here
        mov di, dx
.scan:  cmp al, ' '             ; ...and ends at a blank or the CR
        je .cut
        cmp al, 0Dh
        je .cut
        cmp al, '\'
        jne .more
        mov [last_slash], si    ; just past the backslash
.more:  lodsb
        jmp .scan
.cut:   mov byte [si - 1], 0
        mov [name], dx
        mov ah, 41h             ; delete it
        int 21h
        jc .failed
        mov dx, [name]
        xor cx, cx
        mov ah, 3Ch             ; and make it anew
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h
        mov cx, content_end - content
        mov dx, content
        int 21h
        mov ah, 3Eh
        int 21h
        ; BESIDE.TXT: the name's directory, then the new name.
        mov si, [name]
        mov di, beside
.copy:  cmp si, [last_slash]
        jae .tail
        movsb
        jmp .copy
.tail:  mov si, beside_name
.name:  lodsb
        stosb
        or al, al
        jnz .name
        mov dx, beside
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .failed
        mov bx, ax
        mov ah, 40h
        mov cx, content_end - content
        mov dx, content
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
.failed:
        mov ax, 4C01h
        int 21h

content     db 'new content'
content_end:
beside_name db 'BESIDE.TXT', 0
name        dw 0
last_slash  dw 81h
beside      times 100 db 0
